#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace holmvik::e2e {

// Which entries are made directly in a folder while it is watched, and by whom:
// the kernel's fanotify names the process behind each. A folder the whole
// machine shares (the temporary folder) then tells this test's processes apart
// from anyone else's. Needs the rights fanotify asks for (root, or a recent
// kernel for a folder of one's own); available() says whether it runs.
class CreationWatch {
 public:
  // A process is this test's when it runs below this process or carries
  // `mark` (a "NAME=value" entry) in its environment, as every process the
  // test's session starts does, also one that left its parent.
  CreationWatch(const std::filesystem::path& folder, std::string mark);
  ~CreationWatch();
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool available() const { return fanotify_ >= 0; }
  // Ends the watch and answers the names made by this test's processes (the
  // app, its engine's processes, its helpers). A process that ended before it
  // was looked at counts as someone else's.
  std::set<std::string> stopAndTakeOwn();

 private:
  void run();
  void readEvents();
  bool ours(pid_t pid) const;

  std::string mark_;
  int fanotify_ = -1;
  int stop_ = -1;  // an eventfd that wakes the reader to end
  std::thread reader_;
  std::mutex mutex_;
  std::set<std::string> own_;
};

}  // namespace holmvik::e2e
