#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace holmvik::gtk {

// Ends a web process of this app whose own memory passes the limit, as a
// crash would: its views load their page again in a fresh one. It reads each
// process's resident size from the kernel at a pace set by the headroom
// (shell::MemoryLimitCheck), so a runaway page is caught within a short step
// of the limit while an idle workspace costs a read every second or so in
// this process instead of a walk over every mapping of the page's process.
// Processes are held by pidfd, so a reused process id is never signalled.
//
// The looks run on a thread of the watch's own that sleeps in the kernel
// between them: on the main thread each one was a turn of the whole main loop
// (every source of the toolkit prepared and checked), which made the watch
// most of the window process's idle CPU. Nothing of it touches the UI; the
// engine tells the views of an ended process as of a crash. Made, asked and
// ended on the main thread.
class WebProcessMemoryWatch {
 public:
  explicit WebProcessMemoryWatch(std::uint64_t limitBytes);
  ~WebProcessMemoryWatch();
  WebProcessMemoryWatch(const WebProcessMemoryWatch&) = delete;
  WebProcessMemoryWatch& operator=(const WebProcessMemoryWatch&) = delete;

  // The web processes may have changed (a view navigated, or lost its
  // process): the next look finds them again.
  void rediscover() { discover_ = true; }
  // How many web processes the last look watched.
  std::size_t watched() const { return watched_; }
  // How many looks the watch has made.
  std::uint64_t looks() const { return looks_; }

  // The app's watch, at the web context's limit: made with the first web view
  // and ended with the last, so a start screen without a page runs none.
  static std::shared_ptr<WebProcessMemoryWatch> forViews();

 private:
  // A web process: its pidfd, and its statm file kept open, so that a look
  // is one read; both closed with it.
  struct Watched {
    int pidfd = -1;
    int statm = -1;
    Watched(int process, int file) : pidfd(process), statm(file) {}
    Watched(Watched&& other) noexcept;
    Watched& operator=(Watched&& other) noexcept;
    ~Watched();
  };
  // The watch's thread: a look, then a sleep as long as the headroom allows,
  // until the watch ends.
  void run();
  // Reads every watched process, ends those past the limit, and says how
  // long to sleep before the next look.
  std::chrono::milliseconds look();
  void discover();

  const std::uint64_t limitBytes_;
  const std::uint64_t pageBytes_;
  std::vector<Watched> processes_;  // the watch's thread only
  std::atomic<bool> discover_{true};
  std::atomic<std::size_t> watched_{0};
  std::atomic<std::uint64_t> looks_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;  // under mutex_
  std::thread thread_;   // started once everything it reads is made
};

}  // namespace holmvik::gtk
