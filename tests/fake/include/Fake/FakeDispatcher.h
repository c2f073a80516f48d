#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/Dispatcher.h"

namespace holmvik::fake {

// A main loop run by hand. Posted tasks queue in order; background jobs queue
// too and run on the calling thread when the test pumps, so every run is
// deterministic; a job's own post() just queues. Timers fire only when the
// virtual clock is advanced.
class FakeDispatcher final : public platform::Dispatcher {
 public:
  void post(Task task) override;
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId timer) override;
  void runInBackground(Task job) override;

  // Runs posted tasks and background jobs (posted tasks first) until none is
  // left. Timers are not fired. Answers how many ran.
  std::size_t runUntilIdle();
  // Runs only the posted tasks, including those they post, leaving
  // background jobs queued: the state "while the work is off the main thread".
  std::size_t runPosted();
  // Runs the background jobs queued now (not those they queue), nothing else.
  std::size_t runBackground();
  // Runs the newest background job only: work that ends out of the order it
  // began in. False when none is queued.
  bool runNewestBackground();
  // Runs the next posted task, else the next background job. False when idle.
  bool runOne();

  // Moves the virtual clock on by `delta`, firing due timers in order of due
  // time (then creation) and running until idle before and after each.
  void advance(std::chrono::milliseconds delta);
  std::chrono::milliseconds now() const { return now_; }

  std::size_t pendingPosts() const;
  std::size_t pendingBackground() const { return background_.size(); }
  std::size_t pendingTimers() const { return timers_.size(); }
  bool idle() const { return pendingPosts() == 0 && background_.empty(); }

 private:
  struct Timer {
    std::chrono::milliseconds due;
    Task task;
  };

  bool popPost(Task& task);

  mutable std::mutex mutex_;  // post() may come from any thread
  std::deque<Task> posts_;
  std::deque<Task> background_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  std::chrono::milliseconds now_{0};
};

}  // namespace holmvik::fake
