#include "support/Dispatcher.h"

#include <utility>

namespace holmvik::gtk {

struct Dispatcher::PostQueue {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool scheduled = false;
  bool closed = false;
};

struct Dispatcher::Timer {
  Dispatcher* owner;
  TimerId id;
  Task task;
};

Dispatcher::Dispatcher(std::size_t workerCount)
    : queue_(std::make_shared<PostQueue>()), workerCount_(workerCount == 0 ? 1 : workerCount) {}

Dispatcher::~Dispatcher() {
  // Dropped work answers its completions' fallbacks, which may post again:
  // each queue is emptied under its lock and destroyed outside it.
  std::deque<Task> dropped;
  {
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  jobsChanged_.notify_all();
  for (auto& worker : workers_) worker.join();

  for (const auto& [id, source] : timers_) g_source_remove(source);
  timers_.clear();

  // Tasks still queued refer to objects that are going away with us.
  std::deque<Task> unrun;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    unrun.swap(queue_->tasks);
  }
  unrun.clear();
  dropped.clear();
}

void Dispatcher::post(Task task) {
  bool schedule = false;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) return;
    queue_->tasks.push_back(std::move(task));
    if (!queue_->scheduled) {
      queue_->scheduled = true;
      schedule = true;
    }
  }
  if (schedule) {
    // g_idle_add_full attaches to the default main context and is safe from
    // any thread. The source holds its own reference to the queue.
    auto holder = std::make_unique<std::shared_ptr<PostQueue>>(queue_);
    g_idle_add_full(G_PRIORITY_DEFAULT, &Dispatcher::drain, holder.release(), [](gpointer data) {
      std::unique_ptr<std::shared_ptr<PostQueue>> owned(
          static_cast<std::shared_ptr<PostQueue>*>(data));
    });
  }
}

gboolean Dispatcher::drain(gpointer data) {
  auto& queue = *static_cast<std::shared_ptr<PostQueue>*>(data);
  std::deque<Task> batch;
  {
    std::lock_guard lock(queue->mutex);
    batch.swap(queue->tasks);
    queue->scheduled = false;
  }
  // Tasks posted while this batch runs go to a new idle source, after it.
  for (auto& task : batch) {
    {
      std::lock_guard lock(queue->mutex);
      if (queue->closed) break;
    }
    task();
  }
  return G_SOURCE_REMOVE;
}

platform::Dispatcher::TimerId Dispatcher::after(std::chrono::milliseconds delay, Task task) {
  const TimerId id = nextTimer_++;
  auto timer = std::make_unique<Timer>(Timer{this, id, std::move(task)});
  const auto ms = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
  timers_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &Dispatcher::fire, timer.release(),
                                   &Dispatcher::freeTimer);
  return id;
}

gboolean Dispatcher::fire(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  timer->owner->timers_.erase(timer->id);
  // Moved out: the task may cancel or add timers, and the source is removed
  // (and this record freed) when we return.
  auto task = std::move(timer->task);
  task();
  return G_SOURCE_REMOVE;
}

void Dispatcher::freeTimer(gpointer data) {
  std::unique_ptr<Timer> owned(static_cast<Timer*>(data));
}

void Dispatcher::cancel(TimerId timer) {
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  const guint source = found->second;
  timers_.erase(found);
  g_source_remove(source);
}

void Dispatcher::runInBackground(Task job) {
  {
    std::lock_guard lock(jobsMutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (workers_.size() < workerCount_ && jobs_.size() > 0) {
      workers_.emplace_back([this] { work(); });
    }
  }
  jobsChanged_.notify_one();
}

void Dispatcher::work() {
  for (;;) {
    Task job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace holmvik::gtk
