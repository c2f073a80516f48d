#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "MacCore/DefaultsStore.h"

namespace holmvik {

// The app's own small state, kept beside the window state and not in the user
// defaults, which hold only the company and the installation identifier:
//
//   {"pageZoom": {"acme.example.com": 1.25}, "backgroundNoticeShown": true,
//    "engineNoticeShown": true}
//
// One JSON file, read once and replaced atomically on every change; a damaged
// file, and one that is not a regular file of at most kMaxFileBytes, reads as
// empty. A change whose write failed still reads back in this run and is
// carried along by the next write. Beside the file, an empty file "leaving"
// marks a change of company that has not finished. Main thread only.
class LocalState {
 public:
  // A zoom entry takes under 100 bytes and only hosts of companies the user
  // signed in to are kept (all forgotten on a change of company): 64 KiB is
  // hundreds of companies.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024;

  // `folder` holds "state.json" and the marker; an empty path keeps
  // everything in memory.
  explicit LocalState(std::filesystem::path folder);
  // $XDG_STATE_HOME/holmvik (where the window state lives); empty without a
  // home folder.
  static std::filesystem::path defaultFolder();

  // A stored finite number, or none.
  std::optional<double> pageZoom(const std::string& host) const;
  // None forgets the host's entry. Each writer answers false when the file
  // could not be written.
  bool setPageZoom(const std::string& host, std::optional<double> zoom);
  bool forgetPageZooms();

  bool backgroundNoticeShown() const;
  bool setBackgroundNoticeShown();
  // The window told that the system's web engine no longer receives security
  // updates.
  bool engineNoticeShown() const;
  bool setEngineNoticeShown();

  // The marker of an unfinished change of company. It is an empty file:
  // making it needs no data block, so it can be made on a full disk.
  bool markLeaving();
  bool leaving() const;
  bool clearLeaving();

  // Once, for installations of older versions: moves the zoom levels and the
  // notice's flag out of the user defaults. A key leaves the defaults only
  // once its value is written here.
  void adoptFrom(DefaultsStore& defaults);

 private:
  bool write();

  std::filesystem::path folder_;
  nlohmann::json state_;
  bool leavingInMemory_ = false;
};

}  // namespace holmvik
