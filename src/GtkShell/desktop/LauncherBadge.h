#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <string>

#include "Platform/LauncherBadge.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

// The launcher icon's count over the launcher-entry interface that docks and
// panels read (com.canonical.Unity.LauncherEntry): the signal Update(app_uri,
// {count, count-visible}) from the application's object path.
class LauncherBadge final : public platform::LauncherBadge {
 public:
  // `connection` may be null (no session bus): nothing is published then.
  LauncherBadge(GDBusConnection* connection, std::string objectPath, std::string desktopId);

  void setCount(std::size_t count) override;

 private:
  GRef<GDBusConnection> bus_;
  std::string objectPath_;
  std::string appUri_;
};

}  // namespace holmvik::gtk
