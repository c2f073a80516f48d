#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Dispatcher.h"

namespace holmvik::gtk {

// Ends a web process of this app whose own memory passes the limit, as a
// crash would: its views load their page again in a fresh one. It reads each
// process's resident size from the kernel at a pace set by the headroom
// (shell::MemoryLimitCheck), so a runaway page is caught within a short step
// of the limit while an idle workspace costs a read every second or so in
// this process instead of a walk over every mapping of the page's process.
// Processes are held by pidfd, so a reused process id is never signalled.
// Main thread only.
class WebProcessMemoryWatch {
 public:
  WebProcessMemoryWatch(platform::Dispatcher& dispatcher, std::uint64_t limitBytes);
  ~WebProcessMemoryWatch();
  WebProcessMemoryWatch(const WebProcessMemoryWatch&) = delete;
  WebProcessMemoryWatch& operator=(const WebProcessMemoryWatch&) = delete;

  // The web processes may have changed (a view navigated, or lost its
  // process): the next look finds them again.
  void rediscover();
  // How many web processes the last look watched.
  std::size_t watched() const { return processes_.size(); }

  // The app's watch, at the web context's limit: made with the first web view
  // and ended with the last, so a start screen without a page runs none.
  static std::shared_ptr<WebProcessMemoryWatch> forViews(platform::Dispatcher& dispatcher);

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
  void look();
  void discover();
  void schedule(std::uint64_t largestBytes);

  platform::Dispatcher& dispatcher_;
  std::uint64_t limitBytes_;
  std::uint64_t pageBytes_;
  std::vector<Watched> processes_;
  bool discover_ = true;
  platform::Dispatcher::TimerId timer_ = 0;
};

}  // namespace holmvik::gtk
