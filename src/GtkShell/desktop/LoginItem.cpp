#include "desktop/LoginItem.h"

#include <glib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "MacCore/FileSystem.h"

namespace holmvik::gtk {
namespace {

// The running program: the entry must start this very build.
std::filesystem::path runningExecutable() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return {};
  // A binary replaced by an update while it runs: its successor at the same path.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

}  // namespace

LoginItem::LoginItem(const std::string& applicationId)
    : entry_(fs::configHome(), applicationId,
             g_get_application_name() ? g_get_application_name() : "Holmvik", runningExecutable()) {
}

bool LoginItem::setEnabled(bool enabled) {
  const bool done = enabled ? entry_.install() : entry_.remove();
  if (!done) {
    g_warning("the autostart entry %s could not be %s", entry_.file().c_str(),
              enabled ? "written" : "removed");
  }
  return done;
}

}  // namespace holmvik::gtk
