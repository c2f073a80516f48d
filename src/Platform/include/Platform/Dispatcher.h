#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "Platform/Completion.h"

namespace holmvik::platform {

// The main-thread run loop. Every completion in this interface comes back
// through it, on the main thread, exactly once, and never from inside the call
// that started the work.
class Dispatcher {
 public:
  using TimerId = std::uint64_t;
  using Task = UniqueFunction<void()>;

  virtual ~Dispatcher() = default;

  // Any thread. Queues `task` to run on the main thread, in posting order.
  virtual void post(Task task) = 0;

  // Main thread. Runs `task` on the main thread once `delay` has passed.
  virtual TimerId after(std::chrono::milliseconds delay, Task task) = 0;

  // Main thread. A timer that has not fired yet never fires.
  virtual void cancel(TimerId timer) = 0;

  // Main thread. Runs `job` off the main thread. The job must not touch UI
  // objects; it hands its result back with post().
  virtual void runInBackground(Task job) = 0;

  // Main thread. Runs blocking `work` off the main thread and then `done` with
  // its result on the main thread, exactly once.
  template <class Result>
  void background(UniqueFunction<Result()> work, UniqueFunction<void(Result)> done) {
    runInBackground([this, work = std::move(work), done = std::move(done)]() mutable {
      auto result = std::make_shared<Result>(work());
      post([done = std::move(done), result]() mutable { done(std::move(*result)); });
    });
  }
};

}  // namespace holmvik::platform
