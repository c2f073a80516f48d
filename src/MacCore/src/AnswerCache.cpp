#include "AnswerCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "MacCore/BoundedJson.h"
#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

// An exclusive flock on a sibling file, released when this goes away. A lock
// held elsewhere for longer than a lookup's write ever takes (a stopped or hung
// process) is not waited out for ever.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    fs::createFolders(file.parent_path());
    // Never through a link: a dangling one would otherwise create its target.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

std::filesystem::path lockFileFor(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

// The entries, or none when the text is not a cache.
std::optional<AnswerCache::Entries> parseStrictly(std::string_view json) {
  const nlohmann::json parsed = parseBoundedJson(json);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  AnswerCache::Entries entries;
  for (const auto& [key, value] : parsed.items()) {
    auto entry = Company::fromJson(value);
    // One damaged member makes the whole cache count as empty.
    if (!entry) return std::nullopt;
    entries.emplace(key, std::move(*entry));
  }
  return entries;
}

std::optional<AnswerCache::Entries> readStrictly(const std::filesystem::path& file) {
  const auto text = fs::readStoredFile(file, AnswerCache::kMaxFileBytes);
  if (!text) return std::nullopt;
  return parseStrictly(*text);
}

// Byte for byte, so that the file always holds the latest answer exactly.
bool sameEntries(const AnswerCache::Entries& a, const AnswerCache::Entries& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.name == y.second.name && x.second.host == y.second.host;
  });
}

}  // namespace

AnswerCache::Entries AnswerCache::parse(std::string_view json) {
  return parseStrictly(json).value_or(Entries{});
}

std::optional<std::string> AnswerCache::serialise(const Entries& entries) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, company] : entries) {
    object[key] = {{"name", company.name}, {"host", company.host}};
  }
  try {
    return object.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

AnswerCache::Entries AnswerCache::read(const std::filesystem::path& file) {
  return readStrictly(file).value_or(Entries{});
}

bool AnswerCache::write(const std::filesystem::path& file, const Entries& entries) {
  const auto json = serialise(entries);
  if (!json) return false;
  return fs::writeFileAtomically(file, *json);
}

void AnswerCache::update(const std::filesystem::path& file,
                         const std::function<void(Entries&)>& change) {
  // No file (no home folder): nothing to keep, and no lock file beside nothing.
  if (file.empty()) return;
  const FileLock lock(lockFileFor(file));
  const std::optional<Entries> before = readStrictly(file);
  Entries entries = before.value_or(Entries{});
  change(entries);
  if (before && sameEntries(*before, entries)) return;
  write(file, entries);
}

}  // namespace holmvik
