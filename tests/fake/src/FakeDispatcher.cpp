/*
 * Runs posted tasks, background jobs and timers by hand on a clock that moves only in advance(),
 * so a test decides what happens when. Posts wait in a queue guarded by the mutex; timers,
 * background jobs and the clock are touched without it and have to stay on one thread.
 */
#include "Fake/FakeDispatcher.h"

namespace holmvik::fake {

void FakeDispatcher::post(Task task) {
  std::lock_guard lock(mutex_);
  posts_.push_back(std::move(task));
}

platform::Dispatcher::TimerId FakeDispatcher::after(std::chrono::milliseconds delay, Task task) {
  const TimerId id = nextTimer_++;
  timers_.emplace(id, Timer{now_ + delay, std::move(task)});
  return id;
}

void FakeDispatcher::cancel(TimerId timer) {
  timers_.erase(timer);
}

void FakeDispatcher::runInBackground(Task job) {
  background_.push_back(std::move(job));
}

// Moves the task out under the lock and leaves running it to the caller, so a task may post again
// while it runs.
bool FakeDispatcher::popPost(Task& task) {
  std::lock_guard lock(mutex_);
  if (posts_.empty()) return false;
  task = std::move(posts_.front());
  posts_.pop_front();
  return true;
}

std::size_t FakeDispatcher::pendingPosts() const {
  std::lock_guard lock(mutex_);
  return posts_.size();
}

// A waiting post goes first; a background job runs only when no post is left.
bool FakeDispatcher::runOne() {
  Task task;
  if (popPost(task)) {
    task();
    return true;
  }
  if (background_.empty()) return false;
  task = std::move(background_.front());
  background_.pop_front();
  task();
  return true;
}

std::size_t FakeDispatcher::runUntilIdle() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

// Also runs what the tasks post meanwhile, but leaves background jobs and timers waiting.
std::size_t FakeDispatcher::runPosted() {
  std::size_t ran = 0;
  Task task;
  while (popPost(task)) {
    task();
    ++ran;
  }
  return ran;
}

std::size_t FakeDispatcher::runBackground() {
  std::size_t ran = 0;
  // The count is taken at the start, so a job queued by a running job waits for the next call:
  // with two queued and the first adding a third, two run. The emptiness check covers jobs that
  // drain the queue themselves.
  for (std::size_t n = background_.size(); n > 0 && !background_.empty(); --n) {
    auto job = std::move(background_.front());
    background_.pop_front();
    job();
    ++ran;
  }
  return ran;
}

// Takes from the back, so a test can let jobs finish out of order.
bool FakeDispatcher::runNewestBackground() {
  if (background_.empty()) return false;
  auto job = std::move(background_.back());
  background_.pop_back();
  job();
  return true;
}

void FakeDispatcher::advance(std::chrono::milliseconds delta) {
  const auto target = now_ + delta;
  // Work already waiting runs before the clock moves, so timers it sets count from the old time.
  runUntilIdle();
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // The search restarts after each timer, so one set by a task still fires if due by the
      // target: from 0, advance(200) fires a timer at 100, and one of 50 it sets fires at 150. Of
      // equal due times, the first found wins.
      if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due))
        next = it;
    }
    if (next == timers_.end()) break;
    now_ = next->second.due;
    auto task = std::move(next->second.task);
    // Erased before it runs, so the task may cancel or add timers without disturbing this loop.
    timers_.erase(next);
    task();
    runUntilIdle();
  }
  now_ = target;
}

}  // namespace holmvik::fake
