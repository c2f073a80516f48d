/*
 * Exercises the file helpers on a real scratch folder: capped reads of stored files, atomic writes
 * with their temporaries, folders made for the user alone, and the base folders derived from the
 * environment. Reads report refusal as an empty optional, which differs from an empty file. Some
 * tests change the umask or environment variables, which belong to the whole process, so these are
 * restored before the test ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "MacCore/FileSystem.h"
#include "ScratchFolder.h"

namespace {

namespace fs = holmvik::fs;
namespace stdfs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void put(const stdfs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::vector<std::string> names(const stdfs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(folder)) out.push_back(e.path().filename());
    // directory_iterator gives entries in no fixed order, so they are sorted before being compared
    // with a list.
    std::sort(out.begin(), out.end());
    return out;
  }

  holmvik::test::ScratchFolder scratch_;
  // Built from scratch_, so the order of these two members matters.
  stdfs::path dir_ = scratch_.path();
};

// Saves and restores environment variables around a test.
class EnvGuard {
 public:
  EnvGuard(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* v = std::getenv(name);
      // Copies the text, because a later setenv may invalidate the pointer from getenv. An unset
      // variable is stored as nullopt, apart from one set to "".
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Runs also when a failed ASSERT leaves the test early, so later tests see the old environment.
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FileSystemTest, StoredFilesAreReadOnlyWhenRegularAndWithinTheCap) {
  const stdfs::path file = dir_ / "f.json";
  put(file, std::string(100, 'x'));
  // The cap is inclusive: 100 bytes pass at 100. At 99 the file is refused whole and not cut
  // short.
  EXPECT_EQ(fs::readStoredFile(file, 100), std::string(100, 'x'));
  EXPECT_EQ(fs::readStoredFile(file, 99), std::nullopt);
  put(file, "");
  EXPECT_EQ(fs::readStoredFile(file, 0), "");

  put(file, "{}");
  stdfs::create_symlink(file, dir_ / "link.json");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
  stdfs::create_directory(dir_ / "folder.json");
  // None of these is read; the FIFO has no writer and must not block the reader.
  for (const char* name : {"link.json", "fifo.json", "folder.json", "missing.json"}) {
    EXPECT_EQ(fs::readStoredFile(dir_ / name, 1024), std::nullopt) << name;
  }
  EXPECT_EQ(fs::readStoredFile("", 1024), std::nullopt);
}

TEST_F(FileSystemTest, FoldersMadeForWritesAreTheUsersAloneWhateverTheUmask) {
  stdfs::create_directory(dir_ / "existing");
  stdfs::permissions(dir_ / "existing", stdfs::perms(0755));
  const mode_t old = ::umask(0);  // the most permissive umask
  // The result is only stored here and asserted once the umask is back; an ASSERT that failed now
  // would return and leave the changed umask to later tests.
  const bool written = fs::writeFileAtomically(dir_ / "existing" / "a" / "b" / "f.json", "{}");
  ::umask(0277);  // one that would leave the owner unable to write
  // Under 0277 a folder asked for as 0700 comes out as 0500, and "d" could not be created inside
  // "c". The mode therefore has to be set explicitly after each folder is made.
  const bool second = fs::createFolders(dir_ / "existing" / "c" / "d");
  ::umask(old);
  ASSERT_TRUE(written);
  ASSERT_TRUE(second);
  const auto mode = [](const stdfs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Drops the file type and keeps the permission, set-id and sticky bits, so a stray one of
    // those fails the comparison too.
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(dir_ / "existing"), 0755u);  // untouched
  for (const char* made : {"existing/a", "existing/a/b", "existing/c", "existing/c/d"}) {
    EXPECT_EQ(mode(dir_ / made), 0700u) << made;
  }
  EXPECT_EQ(mode(dir_ / "existing" / "a" / "b" / "f.json"), 0600u);
}

TEST_F(FileSystemTest, WritesRemoveStaleTemporariesButNotOnesInFlight) {
  const stdfs::path file = dir_ / "f.json";
  // A writer that died (nothing holds its lock), one still writing (locked
  // through a descriptor of its own), and another target's leftover.
  const stdfs::path stale = dir_ / ".f.json.tmp-4194300-1";
  const stdfs::path inFlight = dir_ / ".f.json.tmp-4194301-2";
  const stdfs::path other = dir_ / ".g.json.tmp-4194302-3";
  for (const auto& p : {stale, inFlight, other}) put(p, "{\"half");
  // A dangling link with a matching temporary name is expected to be cleared away as well.
  stdfs::create_symlink(dir_ / "nowhere", dir_ / ".f.json.tmp-4194303-4");
  const int held = ::open(inFlight.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file description, so this lock conflicts with one tried through
  // another descriptor, even in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(fs::writeFileAtomically(file, "{\"a\":1}"));
  // The new write's own temporary is gone too, as it would show up in this list.
  EXPECT_EQ(names(dir_),
            (std::vector<std::string>{".f.json.tmp-4194301-2", ".g.json.tmp-4194302-3", "f.json"}));
  EXPECT_EQ(fs::readStoredFile(file, 100), "{\"a\":1}");

  ::close(held);  // the writer is gone now
  // Closing the descriptor dropped the lock, so the same file now counts as stale and is removed.
  ASSERT_TRUE(fs::writeFileAtomically(file, "{}"));
  EXPECT_EQ(names(dir_), (std::vector<std::string>{".g.json.tmp-4194302-3", "f.json"}));
}

TEST_F(FileSystemTest, WithoutHomeTheHomeFolderComesFromThePasswordDatabase) {
  const EnvGuard guard{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, because getpwuid returns static storage that a later call may overwrite.
  const stdfs::path home = entry->pw_dir;
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // ignored: not absolute

  // Unset, empty and relative HOME all count as no home. The cast gives the list one element type,
  // without which it does not compile.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value) {
      ::setenv("HOME", value, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(fs::homeFolder(), home);
    EXPECT_EQ(fs::configHome(), home / ".config");
    EXPECT_EQ(fs::dataHome(), home / ".local/share");
    EXPECT_EQ(fs::stateHome(), home / ".local/state");
  }
  ::setenv("HOME", dir_.c_str(), 1);
  // An absolute HOME is used as it stands, and is read on each call and not remembered from the
  // loop above.
  EXPECT_EQ(fs::configHome(), dir_ / ".config");
}

}  // namespace
