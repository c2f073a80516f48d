/*
 * Subscribes to one D-Bus signal over a connection of its own and turns each well-formed delivery
 * into an Update. Deliveries wait in a private main context until updates() runs it, which calls
 * onSignal on the calling thread, so updates_ needs no lock. counts() goes through updates() and
 * therefore picks up waiting signals too.
 */
#include "LauncherEntryListener.h"

#include <stdexcept>

namespace holmvik::e2e {

LauncherEntryListener::LauncherEntryListener(const std::string& busAddress)
    : context_(g_main_context_new()) {
  // Signals are dispatched to the context that is the thread's default at
  // subscription: our own, pumped in updates().
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_) {
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &LauncherEntryListener::onSignal, this, nullptr);
  }
  // Popped before the error check, so a failed connection does not leave the private context as
  // the thread's default.
  g_main_context_pop_thread_default(context_);
  if (!connection_) {
    const std::string message = error ? error->message : "no connection";
    if (error) g_error_free(error);
    // The destructor does not run when a constructor throws, so the context is released here.
    g_main_context_unref(context_);
    throw std::runtime_error("launcher-entry listener: " + message);
  }
}

LauncherEntryListener::~LauncherEntryListener() {
  g_dbus_connection_signal_unsubscribe(connection_, subscription_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  // Runs what is still queued for the context so that its data is freed; updates_ still exists at
  // this point.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_unref(context_);
}

void LauncherEntryListener::onSignal(GDBusConnection*, const gchar*, const gchar* path,
                                     const gchar*, const gchar*, GVariant* parameters,
                                     gpointer data) {
  auto* self = static_cast<LauncherEntryListener*>(data);
  // g_variant_get needs a matching type, so a signal of another shape is dropped here.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
  Update update;
  update.path = path;
  const gchar* uri = nullptr;
  GVariantIter* properties = nullptr;
  g_variant_get(parameters, "(&sa{sv})", &uri, &properties);
  update.appUri = uri;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The key is borrowed from the parameters, but each value comes with a reference that the loop
  // must drop.
  while (g_variant_iter_next(properties, "{&sv}", &key, &value)) {
    const std::string name = key;
    if (name == "count" && g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) {
      update.count = g_variant_get_int64(value);
    } else if (name == "count-visible" && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
      update.countVisible = g_variant_get_boolean(value);
    }
    g_variant_unref(value);
  }
  g_variant_iter_free(properties);
  self->updates_.push_back(std::move(update));
}

std::vector<LauncherEntryListener::Update> LauncherEntryListener::updates() {
  while (g_main_context_iteration(context_, FALSE)) {
  }
  return updates_;
}

std::vector<std::int64_t> LauncherEntryListener::counts() {
  std::vector<std::int64_t> out;
  // An update without a count keeps the default: a count of 3 followed by a bare count-visible
  // gives {3, -1}.
  for (const auto& update : updates()) out.push_back(update.count);
  return out;
}

}  // namespace holmvik::e2e
