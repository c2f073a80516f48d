#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace holmvik::shell {

// The ids of this app's notifications on the desktop, kept in a small file so
// that a later run can still withdraw what an earlier one left there (the
// server numbers notifications; a new run knows none of them). Each id is kept
// with the server that gave it, named by the bus and the server's unique name
// on it: ids of another server, or of one restarted since, are never closed,
// as they may be another app's now. Main thread only.
class NotificationsOnScreen {
 public:
  // The most ids kept; past it the oldest are forgotten (never closed).
  static constexpr std::size_t maxKept = 10000;
  static constexpr std::size_t maxFileBytes = std::size_t{1024} * 1024;

  // Reads what an earlier run left; an empty path keeps nothing on disk.
  explicit NotificationsOnScreen(std::filesystem::path file);
  // $XDG_STATE_HOME/holmvik/notifications.
  static std::filesystem::path defaultFile();

  // A notification is on screen under `id` of `server`, shown with these
  // user-information keys.
  void shown(const std::string& server, std::uint32_t id, const std::set<std::string>& keys);
  // It left the screen (closed by the server, the user or the app).
  void gone(const std::string& server, std::uint32_t id);
  // Takes out the ids of `server` shown with `key`, this run's and earlier
  // runs', for the caller to close.
  std::vector<std::uint32_t> takeAll(const std::string& server, const std::string& key);

  // Whether something changed since the last save.
  bool changed() const { return changed_; }
  // Replaces the file atomically; failures are silent (tried again next time).
  void save();

 private:
  struct Entry {
    std::string server;
    std::uint32_t id = 0;
    std::set<std::string> keys;
    std::uint64_t order = 0;
  };
  void load();
  void trim();

  std::filesystem::path file_;
  // (server, id) -> entry
  std::map<std::pair<std::string, std::uint32_t>, Entry> entries_;
  std::uint64_t next_ = 0;
  bool changed_ = false;
};

}  // namespace holmvik::shell
