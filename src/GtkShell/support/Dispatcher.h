#pragma once

#include <glib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Dispatcher.h"

namespace holmvik::gtk {

// The GLib main loop of the default main context as the app's dispatcher.
// Posted tasks run in posting order from one idle source; timers are GLib
// timeouts; background jobs run on a small pool of threads joined on
// destruction (jobs not yet started are dropped then).
class Dispatcher final : public platform::Dispatcher {
 public:
  explicit Dispatcher(std::size_t workerCount = 2);
  ~Dispatcher() override;

  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void post(Task task) override;
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId timer) override;
  void runInBackground(Task job) override;

 private:
  struct PostQueue;
  struct Timer;
  static gboolean drain(gpointer data);
  static gboolean fire(gpointer data);
  static void freeTimer(gpointer data);
  void work();

  std::shared_ptr<PostQueue> queue_;

  TimerId nextTimer_ = 1;
  std::map<TimerId, guint> timers_;  // timer -> GLib source id

  std::size_t workerCount_;
  std::mutex jobsMutex_;
  std::condition_variable jobsChanged_;
  std::deque<Task> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace holmvik::gtk
