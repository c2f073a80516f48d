#include "MacCore/DownloadClaims.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "MacCore/DownloadName.h"

namespace holmvik {

namespace {
// Tries after a name turned out to be taken between the check and the create.
constexpr int kAttempts = 64;

bool onDisk(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Longest file name, in bytes, of the usual Linux file systems; final names
// are cut to it, and the partial file's marks must fit beside them.
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kPartialSuffix = ".holmvik-partial";

// FNV-1a: the same name gives the same partial file in every run.
std::string hashOf(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// The longest prefix of `text` within `bytes` that ends on a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}
}  // namespace

std::optional<std::filesystem::path> DownloadClaims::claim(std::string_view suggestedName,
                                                           const std::filesystem::path& folder) {
  std::set<std::filesystem::path> raced;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto candidate = DownloadName::unique(suggestedName, folder, [&](const auto& p) {
      return claimed_.contains(p) || raced.contains(p) || onDisk(p) || onDisk(partialOf(p)) ||
             partialClaimed(partialOf(p));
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

std::filesystem::path DownloadClaims::partialOf(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::string partial = "." + name + std::string(kPartialSuffix);
  if (partial.size() > kNameMax) {
    // A long name keeps as much of itself as fits beside the marks, and the
    // hash of the whole name keeps names with the same beginning apart.
    const std::string hash = hashOf(name);
    const std::size_t room = kNameMax - 2 - hash.size() - kPartialSuffix.size();
    partial = "." + std::string(utf8Prefix(name, room)) + "~" + hash + std::string(kPartialSuffix);
  }
  return file.parent_path() / partial;
}

bool DownloadClaims::partialClaimed(const std::filesystem::path& partial) const {
  for (const auto& file : claimed_) {
    if (partialOf(file) == partial) return true;
  }
  return false;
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
