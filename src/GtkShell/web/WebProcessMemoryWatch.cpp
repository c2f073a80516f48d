#include "web/WebProcessMemoryWatch.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "ShellCore/MemoryLimitCheck.h"
#include "web/WebProcessLimits.h"

namespace holmvik::gtk {
namespace {

// The engine names its page processes so; the kernel keeps 15 characters.
constexpr const char* kWebProcessName = "WebKitWebProces";

// The kernel may move the watch's wake-up this much to join another one (a
// CPU woken once instead of twice): a page growing at the fastest rate seen
// gains 100 MB more in it, well inside the step allowed past the limit.
constexpr unsigned long kTimerSlackNanoseconds = 50'000'000;

std::string readSmallFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every descendant of this process (the sandbox puts helpers between the app
// and its web processes), from the kernel's lists of each task's children.
std::vector<pid_t> descendants() {
  std::vector<pid_t> found;
  std::vector<pid_t> todo{getpid()};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    GDir* tasks = g_dir_open(("/proc/" + std::to_string(parent) + "/task").c_str(), 0, nullptr);
    if (!tasks) continue;
    while (const char* task = g_dir_read_name(tasks)) {
      std::istringstream children(
          readSmallFile("/proc/" + std::to_string(parent) + "/task/" + task + "/children"));
      for (pid_t child = 0; children >> child;) {
        found.push_back(child);
        todo.push_back(child);
      }
    }
    g_dir_close(tasks);
  }
  return found;
}

}  // namespace

WebProcessMemoryWatch::Watched::Watched(Watched&& other) noexcept
    : pidfd(std::exchange(other.pidfd, -1)), statm(std::exchange(other.statm, -1)) {}

WebProcessMemoryWatch::Watched& WebProcessMemoryWatch::Watched::operator=(
    Watched&& other) noexcept {
  std::swap(pidfd, other.pidfd);
  std::swap(statm, other.statm);
  return *this;
}

WebProcessMemoryWatch::Watched::~Watched() {
  if (pidfd >= 0) close(pidfd);
  if (statm >= 0) close(statm);
}

WebProcessMemoryWatch::WebProcessMemoryWatch(std::uint64_t limitBytes)
    : limitBytes_(limitBytes), pageBytes_(static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE))) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    // The engine's own, slower check is still there.
    g_warning("the memory watch of the page's processes could not start: %s", error.what());
  }
}

WebProcessMemoryWatch::~WebProcessMemoryWatch() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WebProcessMemoryWatch::run() {
  pthread_setname_np(pthread_self(), "MemoryWatch");
  prctl(PR_SET_TIMERSLACK, kTimerSlackNanoseconds);
  std::unique_lock lock(mutex_);
  while (!ending_) {
    lock.unlock();
    const std::chrono::milliseconds delay = look();
    lock.lock();
    wake_.wait_for(lock, delay, [this] { return ending_; });
  }
}

void WebProcessMemoryWatch::discover() {
  discover_.store(false);
  processes_.clear();
  for (const pid_t pid : descendants()) {
    // The pidfd first: what is read of the id after it belongs to that
    // process, unless the pidfd reports it ended, and then the next look drops
    // it unread.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) continue;  // gone already
    const std::string folder = "/proc/" + std::to_string(pid);
    const int file = readSmallFile(folder + "/comm").starts_with(kWebProcessName)
                         ? open((folder + "/statm").c_str(), O_RDONLY | O_CLOEXEC)
                         : -1;
    if (file < 0) {
      close(pidfd);
      continue;
    }
    processes_.emplace_back(pidfd, file);
  }
}

std::chrono::milliseconds WebProcessMemoryWatch::look() {
  if (discover_.load() || processes_.empty()) discover();
  // A process that has ended leaves the list before its file is read again.
  std::vector<pollfd> ended;
  ended.reserve(processes_.size());
  for (const Watched& process : processes_) ended.push_back({process.pidfd, POLLIN, 0});
  if (!ended.empty() && poll(ended.data(), ended.size(), 0) > 0) {
    std::vector<Watched> alive;
    for (std::size_t i = 0; i < processes_.size(); ++i) {
      if (ended[i].revents == 0) alive.push_back(std::move(processes_[i]));
    }
    processes_ = std::move(alive);
    discover_ = true;
  }
  std::uint64_t largest = 0;
  for (const Watched& process : processes_) {
    std::array<char, 256> text{};
    const ssize_t length = pread(process.statm, text.data(), text.size(), 0);
    if (length <= 0) continue;
    const auto bytes = shell::anonymousResidentBytes(
        std::string_view(text.data(), static_cast<std::size_t>(length)), pageBytes_);
    if (!bytes) continue;
    if (*bytes >= limitBytes_) {
      g_warning("a page's process grew to %llu MB, past the limit of %llu MB: it is ended",
                static_cast<unsigned long long>(*bytes >> 20),
                static_cast<unsigned long long>(limitBytes_ >> 20));
      syscall(SYS_pidfd_send_signal, process.pidfd, SIGKILL, nullptr, 0);
      discover_ = true;
      continue;
    }
    largest = std::max(largest, *bytes);
  }
  watched_.store(processes_.size());
  ++looks_;
  return shell::MemoryLimitCheck::nextDelay(largest, limitBytes_);
}

std::shared_ptr<WebProcessMemoryWatch> WebProcessMemoryWatch::forViews() {
  static std::weak_ptr<WebProcessMemoryWatch> shared;
  if (auto watch = shared.lock()) return watch;
  auto watch = std::make_shared<WebProcessMemoryWatch>(
      static_cast<std::uint64_t>(webProcessLimits().killAtMegabytes) << 20);
  shared = watch;
  return watch;
}

}  // namespace holmvik::gtk
