/*
 * Reserves a download's name by creating an empty file there and noting it in claimed_, with a
 * hidden partial file beside it for the contents. A claim ends in complete, which renames the
 * partial over the placeholder, in abandon, which clears up the leftovers, or in release, which
 * only forgets the name.
 */
#include "MacCore/DownloadClaims.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "MacCore/DownloadName.h"

namespace holmvik {

namespace {
// Tries after a name turned out to be taken between the check and the create.
constexpr int kAttempts = 64;

bool onDisk(const std::filesystem::path& p) {
  std::error_code ec;
  // Not following links makes a dangling one count as taken.
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}
}  // namespace

std::optional<std::filesystem::path> DownloadClaims::claim(std::string_view suggestedName,
                                                           const std::filesystem::path& folder) {
  std::set<std::filesystem::path> raced;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto candidate = DownloadName::unique(suggestedName, folder, [&](const auto& p) {
      return claimed_.contains(p) || raced.contains(p) || onDisk(p) || onDisk(partialOf(p));
    });
    // O_EXCL also refuses a symbolic link planted at the name.
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      ::close(fd);
      claimed_.insert(candidate);
      return candidate;
    }
    // Other errors, such as a missing folder, do not depend on the name being taken, so no further
    // name is tried.
    if (errno != EEXIST) return std::nullopt;
    // Remembered so that the next round moves on even if that file has vanished again.
    raced.insert(std::move(candidate));
  }
  return std::nullopt;
}

std::filesystem::path DownloadClaims::partialOf(const std::filesystem::path& file) {
  // "a.pdf" gives ".a.pdf.holmvik-partial" in the same folder, which lets complete use a plain
  // rename.
  return file.parent_path() / ("." + file.filename().string() + ".holmvik-partial");
}

bool DownloadClaims::complete(const std::filesystem::path& file) {
  if (!claimed_.contains(file)) return false;
  const auto partial = partialOf(file);
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(partial, ec)) &&
      ::rename(partial.c_str(), file.c_str()) == 0) {
    claimed_.erase(file);
    return true;
  }
  abandon(file);
  return false;
}

void DownloadClaims::release(const std::filesystem::path& file) {
  claimed_.erase(file);
}

void DownloadClaims::abandon(const std::filesystem::path& file) {
  // Without a claim nothing is deleted, so a call after complete or release leaves the finished
  // file alone.
  if (claimed_.erase(file) == 0) return;
  std::error_code ec;
  const auto partial = partialOf(file);
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(partial, ec))) {
    std::filesystem::remove(partial, ec);
  }
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return;
  // Only an empty file is taken for the placeholder; one with contents stays.
  if (std::filesystem::file_size(file, ec) == 0 && !ec) std::filesystem::remove(file, ec);
}

}  // namespace holmvik
