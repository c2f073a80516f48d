#include "MacCore/DownloadClaims.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "MacCore/DownloadName.h"

namespace holmvik {

namespace {
// Tries after a name turned out to be taken between the check and the create.
constexpr int kAttempts = 64;

bool onDisk(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}
}  // namespace

std::optional<std::filesystem::path> DownloadClaims::claim(std::string_view suggestedName,
                                                           const std::filesystem::path& folder) {
  std::set<std::filesystem::path> raced;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto candidate = DownloadName::unique(suggestedName, folder, [&](const auto& p) {
      return claimed_.contains(p) || raced.contains(p) || onDisk(p);
    });
    // O_EXCL also refuses a symbolic link planted at the name.
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      ::close(fd);
      claimed_.insert(candidate);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
    raced.insert(std::move(candidate));
  }
  return std::nullopt;
}

void DownloadClaims::release(const std::filesystem::path& file) {
  claimed_.erase(file);
}

void DownloadClaims::abandon(const std::filesystem::path& file) {
  if (claimed_.erase(file) == 0) return;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return;
  if (std::filesystem::file_size(file, ec) == 0 && !ec) std::filesystem::remove(file, ec);
}

}  // namespace holmvik
