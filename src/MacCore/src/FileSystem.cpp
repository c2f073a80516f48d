#include "MacCore/FileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

namespace holmvik::fs {
namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::filesystem::path xdg(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // Relative values are invalid under the XDG rules and are ignored.
  if (v && *v == '/') return std::filesystem::path(v);
  const std::filesystem::path home = homeFolder();
  if (home.empty()) return {};
  return home / fallback;
}

bool isFolder(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name prefix of the temporary files of writes to `file`.
std::string temporaryPrefix(const std::filesystem::path& file) {
  std::string prefix = ".";
  prefix.append(file.filename().string());
  prefix.append(".tmp-");
  return prefix;
}

// Removes the temporary files of earlier writes to the same target whose writer
// is gone. A writer holds an exclusive flock on its temporary file from right
// after creating it until after its rename, and the kernel drops that lock when
// the writer dies, however it dies. So a temporary file that can be locked here
// belongs to no write in flight; one that cannot is left alone. The lock is
// held while the name is checked and unlinked, and a writer that finds its file
// unlinked by the time it has the lock starts over under a new name.
void removeStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  std::filesystem::directory_iterator it(where, ec);
  if (ec) return;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::filesystem::path path = folder / name;
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0) continue;
    // Writers only ever make regular files; a link of that name is no write in flight.
    if (S_ISLNK(before.st_mode)) {
      ::unlink(path.c_str());
      continue;
    }
    if (!S_ISREG(before.st_mode)) continue;
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a write in flight
    struct stat opened {};
    struct stat now {};
    if (::fstat(fd.get(), &opened) != 0 || ::lstat(path.c_str(), &now) != 0) continue;
    // Still the same file under that name (not renamed away and replaced meanwhile).
    if (opened.st_dev != now.st_dev || opened.st_ino != now.st_ino) continue;
    ::unlink(path.c_str());
  }
}

bool writeAll(int fd, std::string_view contents) {
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

namespace {

// A regular file of at most `maxBytes`, opened without following a link and
// without blocking; with `ownOnly`, only a file of this user.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           bool ownOnly) {
  if (file.empty()) return std::nullopt;
  const Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  if (ownOnly && st.st_uid != ::geteuid()) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return std::nullopt;
  // The size may change under us: read at most one byte past the cap to tell.
  const std::size_t limit = maxBytes == static_cast<std::size_t>(-1) ? maxBytes : maxBytes + 1;
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  while (out.size() < limit) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  if (out.size() > maxBytes) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> readStoredFile(const std::filesystem::path& file, std::size_t maxBytes) {
  return readRegularFile(file, maxBytes, false);
}

std::optional<std::string> readOwnSmallFile(const std::filesystem::path& file,
                                            std::size_t maxBytes) {
  return readRegularFile(file, maxBytes, true);
}

bool createFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !createFolders(parent)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0) {
    // Made by someone else meanwhile, or "a/b/" after "a/b".
    return errno == EEXIST && isFolder(folder);
  }
  // The umask may have taken bits away; the folder is the user's alone either way.
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() >= 0) ::fchmod(fd.get(), 0700);
  return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
  if (file.empty() || file.filename().empty()) return false;
  const std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) createFolders(folder);  // a failure shows when the file is created

  const std::string prefix = temporaryPrefix(file);
  removeStaleTemporaries(folder, prefix);

  std::random_device rd;
  // More than one attempt only when a cleaner in another process took the new
  // file between its creation and its lock, which needs a very close race.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = prefix;
    name.append(std::to_string(::getpid()));
    name.push_back('-');
    name.append(std::to_string(rd()));
    const std::filesystem::path temp = folder / name;
    const Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Blocking: a cleaner holds the lock only while it unlinks.
    int locked = ::flock(fd.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR) locked = ::flock(fd.get(), LOCK_EX);
    struct stat st {};
    if (locked != 0 || ::fstat(fd.get(), &st) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    if (st.st_nlink == 0) continue;  // removed as stale before it was locked
    // The lock is held until after the rename, so no cleaner removes the file
    // before it has its name.
    if (!writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0 ||
        ::rename(temp.c_str(), file.c_str()) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    return true;
  }
  return false;
}

std::filesystem::path homeFolder() {
  const char* h = std::getenv("HOME");
  if (h && *h == '/') return std::filesystem::path(h);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int rc = 0;
  while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return std::filesystem::path(found->pw_dir);
}

std::filesystem::path configHome() {
  return xdg("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path dataHome() {
  return xdg("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path stateHome() {
  return xdg("XDG_STATE_HOME", ".local/state");
}

}  // namespace holmvik::fs
