// Crash safety of the stored files: a writer of each is killed with SIGKILL at
// random moments, again and again. After every kill the file is absent or
// valid JSON that the app reads, and temporary files do not pile up.
// HOLMVIK_KILL_COUNT sets the kills per store (default 60; 300 for the full run).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AnswerCache.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/FileSystem.h"
#include "MacCore/WindowFrameFile.h"
#include "SimulatorFixture.h"

extern char** environ;

namespace holmvik::testing {
namespace {

int killCount() {
  const char* v = std::getenv("HOLMVIK_KILL_COUNT");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 60;
}

// The writer child, its standard output on a pipe.
class Writer {
 public:
  Writer(const std::string& kind, const std::filesystem::path& file, const std::string& writes) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    readFd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> args{STORE_WRITER_CHILD, kind, file.string()};
    if (!writes.empty()) args.push_back(writes);
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, STORE_WRITER_CHILD, &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (readFd_ >= 0) ::close(readFd_);
  }
  bool started() const { return pid_ > 0; }
  // Waits until the child says it starts writing.
  bool ready() const {
    pollfd p{readFd_, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, 30000) == 1 && ::read(readFd_, &c, 1) == 1;
  }
  // The exit status as waitpid reports it.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  void kill() const { ::kill(pid_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  int readFd_ = -1;
};

std::size_t temporaries(const std::filesystem::path& file) {
  const std::string prefix = "." + file.filename().string() + ".tmp-";
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

// The file is absent, or a JSON object that the app's own reader takes whole.
void expectAbsentOrValid(const std::string& kind, const std::filesystem::path& file) {
  const auto text = fs::readFile(file);
  if (!text) return;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_TRUE(json.is_object()) << kind << ": " << text->substr(0, 200);
  if (kind == "defaults") {
    // Every version the writer makes holds the identifier.
    EXPECT_TRUE(FileDefaultsStore(file).get("installationID").has_value());
  } else if (kind == "cache") {
    EXPECT_FALSE(json.empty());
    EXPECT_EQ(AnswerCache::read(file).size(), json.size());
  } else {
    // Every version holds the first name saved.
    EXPECT_TRUE(WindowFrameFile(file).load("w0").has_value());
  }
}

class StoreKill : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { folder_ = freshFolder(GetParam()); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_P(StoreKill, FilesSurviveWritersKilledAtRandomMoments) {
  const std::string kind = GetParam();
  const std::filesystem::path file = folder_ / "store" / (kind + ".json");
  const int kills = killCount();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 20000);
  std::bernoulli_distribution atStart(0.1);
  int midWrite = 0;
  std::size_t mostTemporaries = 0;

  for (int i = 0; i < kills; ++i) {
    Writer writer(kind, file, "");
    ASSERT_TRUE(writer.started());
    // Mostly once it writes, sometimes while it is still starting up.
    if (!atStart(random)) {
      ASSERT_TRUE(writer.ready()) << "kill " << i;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    writer.kill();
    const int status = writer.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << i;

    SCOPED_TRACE("kill " + std::to_string(i));
    expectAbsentOrValid(kind, file);
    if (!std::filesystem::exists(file.parent_path())) continue;
    const std::size_t left = temporaries(file);
    if (left > 0) ++midWrite;
    mostTemporaries = std::max(mostTemporaries, left);
    // The killed writer's own at most: each write removes the dead writers' ones first.
    ASSERT_LE(left, 1u);
  }

  // One more write that finishes cleans up after the last killed writer.
  Writer last(kind, file, "1");
  ASSERT_TRUE(last.started());
  const int status = last.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectAbsentOrValid(kind, file);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(temporaries(file), 0u);

  RecordProperty("kills", kills);
  RecordProperty("killsWithATemporaryLeft", midWrite);
  std::printf("%s: %d kills survived, %d of them left a write's temporary behind (at most %zu)\n",
              kind.c_str(), kills, midWrite, mostTemporaries);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreKill, ::testing::Values("defaults", "cache", "window"));

}  // namespace
}  // namespace holmvik::testing
