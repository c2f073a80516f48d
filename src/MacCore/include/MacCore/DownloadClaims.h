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
class DownloadClaims {
 public:
  // Creates the file (empty, the umask's default mode) and claims it. None when
  // no file can be created in the folder.
  std::optional<std::filesystem::path> claim(std::string_view suggestedName,
                                             const std::filesystem::path& folder);
  // The download has ended: the name is free again once the file is gone.
  void release(const std::filesystem::path& file);
  // The download failed: releases the name and removes the file when it is
  // still the empty one claim() made. Written content is left alone.
  void abandon(const std::filesystem::path& file);
  bool claimed(const std::filesystem::path& file) const { return claimed_.contains(file); }

 private:
  std::set<std::filesystem::path> claimed_;
};

}  // namespace holmvik
