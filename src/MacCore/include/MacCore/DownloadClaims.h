#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace holmvik {

// The files of downloads that are still running. A name is picked by
// DownloadName::unique, skipping names on disk and names claimed here, and the
// file is then created exclusively, so two downloads never share a file, not
// even with another process picking names in the same folder.
//
// While a download runs, its data goes to a hidden partial file beside the
// claimed one (partialOf), which is renamed over the claimed, empty file once
// the download is complete: a file under the final name is always whole. Safe
// names never begin with ".", so no download is ever named like a partial file.
class DownloadClaims {
 public:
  // Creates the file (empty, the umask's default mode) and claims it. None when
  // no file can be created in the folder. The name is picked so that its
  // partial file is free as well.
  std::optional<std::filesystem::path> claim(std::string_view suggestedName,
                                             const std::filesystem::path& folder);
  // ".<name>.holmvik-partial" in the same folder; for a name too long to take
  // the marks, its beginning with a hash of the whole name, so that the
  // partial file can always be created where the final name can.
  static std::filesystem::path partialOf(const std::filesystem::path& file);
  // The download is complete: its partial file takes the claimed name, and the
  // name is released. False when the rename failed; the download then counts
  // as failed and is abandoned.
  bool complete(const std::filesystem::path& file);
  // The download has ended: the name is free again once the file is gone.
  void release(const std::filesystem::path& file);
  // The download failed: releases the name, removes its partial file and
  // removes the file when it is still the empty one claim() made. Written
  // content under the final name is left alone.
  void abandon(const std::filesystem::path& file);
  bool claimed(const std::filesystem::path& file) const { return claimed_.contains(file); }

 private:
  bool partialClaimed(const std::filesystem::path& partial) const;
  std::set<std::filesystem::path> claimed_;
};

}  // namespace holmvik
