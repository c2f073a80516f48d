/*
 * Keeps small per-user state as a JSON object in memory, loaded once at construction. Setters
 * change memory first and then rewrite the whole file, so a false result means the new value holds
 * only for this object's lifetime. The leaving mark is a separate file whose mere presence counts.
 * With an empty folder path nothing touches the disk and writes report success.
 */
#include "MacCore/LocalState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "MacCore/BoundedJson.h"
#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

constexpr const char* kFileName = "state.json";
constexpr const char* kMarkerName = "leaving";
constexpr const char* kPageZoom = "pageZoom";
constexpr const char* kNoticeShown = "backgroundNoticeShown";
constexpr const char* kEngineNoticeShown = "engineNoticeShown";
// What older versions kept in the user defaults.
constexpr std::string_view kOldZoomPrefix = "pageZoom.";
constexpr const char* kOldNoticeKey = "BackgroundNoticeShown";

// Every failure, from a missing file to one over the size cap or JSON that is not an object,
// yields an empty object. The lookups and assignments by key on state_ rely on it being an object.
nlohmann::json readState(const std::filesystem::path& folder) {
  if (folder.empty()) return nlohmann::json::object();
  const auto text = fs::readStoredFile(folder / kFileName, LocalState::kMaxFileBytes);
  if (!text) return nlohmann::json::object();
  auto parsed = parseBoundedJson(*text);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

// Creating or unlinking a file changes its folder, so the folder itself must be synced for that
// change to survive a power loss.
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// The whole text must be a number: "1.25" gives 1.25, while "1.25x" and "" give none. from_chars
// also accepts "inf" and "nan", hence the finite check.
std::optional<double> oldZoom(const DefaultsValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return std::nullopt;
  double zoom = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, zoom);
  if (error != std::errc() || at != end || !std::isfinite(zoom)) return std::nullopt;
  return zoom;
}

}  // namespace

// state_ is read through folder_, as the parameter has been moved from; folder_ must therefore
// stay declared before state_.
LocalState::LocalState(std::filesystem::path folder)
    : folder_(std::move(folder)), state_(readState(folder_)) {}

std::filesystem::path LocalState::defaultFolder() {
  const std::filesystem::path state = fs::stateHome();
  if (state.empty()) return {};
  return state / "holmvik";
}

std::optional<double> LocalState::pageZoom(const std::string& host) const {
  const auto zooms = state_.find(kPageZoom);
  if (zooms == state_.end() || !zooms->is_object()) return std::nullopt;
  const auto entry = zooms->find(host);
  if (entry == zooms->end() || !entry->is_number()) return std::nullopt;
  const double zoom = entry->get<double>();
  if (!std::isfinite(zoom)) return std::nullopt;
  return zoom;
}

bool LocalState::setPageZoom(const std::string& host, std::optional<double> zoom) {
  auto& zooms = state_[kPageZoom];
  // A missing key arrives here as null, and a file may hold another type; erase by key would throw
  // on either.
  if (!zooms.is_object()) zooms = nlohmann::json::object();
  if (zoom) {
    zooms[host] = *zoom;
  } else {
    zooms.erase(host);
  }
  return write();
}

bool LocalState::forgetPageZooms() {
  state_.erase(kPageZoom);
  return write();
}

bool LocalState::backgroundNoticeShown() const {
  const auto shown = state_.find(kNoticeShown);
  return shown != state_.end() && shown->is_boolean() && shown->get<bool>();
}

bool LocalState::setBackgroundNoticeShown() {
  state_[kNoticeShown] = true;
  return write();
}

bool LocalState::engineNoticeShown() const {
  const auto shown = state_.find(kEngineNoticeShown);
  return shown != state_.end() && shown->is_boolean() && shown->get<bool>();
}

bool LocalState::setEngineNoticeShown() {
  state_[kEngineNoticeShown] = true;
  return write();
}

bool LocalState::markLeaving() {
  // Set before any disk step, so leaving() is true in this object even when the marker cannot be
  // made.
  leavingInMemory_ = true;
  if (folder_.empty()) return true;
  if (!fs::createFolders(folder_)) return false;
  const int fd =
      ::open((folder_ / kMarkerName).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return syncFolder(folder_);
}

bool LocalState::leaving() const {
  if (leavingInMemory_ || folder_.empty()) return leavingInMemory_;
  // Only a definite "not found" means not leaving. A dangling link counts as the marker, and so
  // does a failed check such as denied access.
  std::error_code error;
  return std::filesystem::symlink_status(folder_ / kMarkerName, error).type() !=
         std::filesystem::file_type::not_found;
}

bool LocalState::clearLeaving() {
  leavingInMemory_ = false;
  if (folder_.empty()) return true;
  if (::unlink((folder_ / kMarkerName).c_str()) != 0 && errno != ENOENT) return false;
  return syncFolder(folder_);
}

void LocalState::adoptFrom(DefaultsStore& defaults) {
  std::vector<std::string> moved;
  for (const auto& key : defaults.keys()) {
    if (key == kOldNoticeKey) {
      state_[kNoticeShown] = true;
      moved.push_back(key);
    } else if (key.starts_with(kOldZoomPrefix)) {
      const auto value = defaults.get(key);
      const auto zoom = value ? oldZoom(*value) : std::nullopt;
      if (zoom) {
        auto& zooms = state_[kPageZoom];
        if (!zooms.is_object()) zooms = nlohmann::json::object();
        // "pageZoom.example.org" holding "1.25" becomes the entry "example.org" with 1.25,
        // replacing any zoom already there.
        zooms[key.substr(kOldZoomPrefix.size())] = *zoom;
      }
      // Unreadable zooms are listed too, so they are dropped rather than retried.
      moved.push_back(key);
    }
  }
  // Old keys go only after the new file is written; after a failure they remain, and adopting them
  // again gives the same result.
  if (moved.empty() || !write()) return;
  for (const auto& key : moved) defaults.remove(key);
}

bool LocalState::write() {
  if (folder_.empty()) return true;
  // The replace handler keeps dump from throwing when a string, such as a host, is not valid
  // UTF-8.
  return fs::writeFileAtomically(
      folder_ / kFileName,
      state_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace holmvik
