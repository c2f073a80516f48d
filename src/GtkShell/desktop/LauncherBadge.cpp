/*
 * Broadcasts the whole launcher state on each setCount call and keeps no count of its own, so a
 * later call simply supersedes an earlier one.
 */
#include "desktop/LauncherBadge.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace holmvik::gtk {

LauncherBadge::LauncherBadge(GDBusConnection* connection, std::string objectPath,
                             std::string desktopId)
    : bus_(retain(connection)),
      objectPath_(std::move(objectPath)),
      appUri_("application://" + std::move(desktopId) + ".desktop") {}

void LauncherBadge::setCount(std::size_t count) {
  // GIO rejects an invalid object path as a programming error, so such a path ends the call
  // quietly, just as a null connection does.
  if (!bus_ || !g_variant_is_object_path(objectPath_.c_str())) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // The signal carries a signed 64-bit number: a larger count is capped at INT64_MAX instead of
  // wrapping to a negative one.
  const auto shown = static_cast<std::int64_t>(std::min<std::size_t>(count, INT64_MAX));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(shown));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  // A broadcast: every dock on the bus listens for it.
  GError* error = nullptr;
  g_dbus_connection_emit_signal(bus_.get(), nullptr, objectPath_.c_str(),
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", appUri_.c_str(), &properties), &error);
  GErrorPtr owned(error);
  if (owned) g_warning("launcher count not published: %s", owned->message);
}

}  // namespace holmvik::gtk
