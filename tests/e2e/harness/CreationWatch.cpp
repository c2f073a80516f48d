/*
 * Collects the names of entries created in or moved into one folder by processes that belong to
 * this test. A reader thread sits in run() and polls the fanotify descriptor and an eventfd;
 * readEvents() unpacks the records, ours() judges each by its pid, and matching names enter own_
 * under mutex_. stopAndTakeOwn() must wake and join that thread before it reads the queue itself
 * and closes the descriptors. The destructor goes the same way, which is harmless after an
 * explicit stop.
 */
#include "CreationWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace holmvik::e2e {
namespace {

// The parent of `pid`, or 0 when it has ended.
pid_t parentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The name in parentheses may hold blanks and parentheses itself.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // Searching from the right survives odd names: for "42 (a) b) S 7" the rest is " S 7", so the
  // state is S and the parent 7.
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Whether the environment `pid` started with holds the entry `mark`.
bool carries(pid_t pid, const std::string& mark) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry == mark) return true;
  }
  return false;
}

}  // namespace

CreationWatch::CreationWatch(const std::filesystem::path& folder, std::string mark)
    : mark_(std::move(mark)) {
  // Without FAN_NONBLOCK the read that finds the queue empty would block inside readEvents(), and
  // the reader would never get back to look at stop_.
  fanotify_ = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK,
                            O_RDONLY | O_CLOEXEC);
  if (fanotify_ < 0) return;
  if (fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_CREATE | FAN_MOVED_TO | FAN_ONDIR, AT_FDCWD,
                    folder.c_str()) != 0) {
    ::close(fanotify_);
    fanotify_ = -1;
    return;
  }
  stop_ = eventfd(0, EFD_CLOEXEC);
  reader_ = std::thread([this] { run(); });
}

CreationWatch::~CreationWatch() {
  stopAndTakeOwn();
}

std::set<std::string> CreationWatch::stopAndTakeOwn() {
  // Not joinable when the watch never began or was already stopped; then only the collected names
  // are returned.
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
    reader_.join();
  }
  if (fanotify_ >= 0) {
    readEvents();  // what came in after the reader's last look
    ::close(fanotify_);
    fanotify_ = -1;
  }
  if (stop_ >= 0) {
    ::close(stop_);
    stop_ = -1;
  }
  std::lock_guard lock(mutex_);
  return own_;
}

void CreationWatch::run() {
  pollfd fds[2] = {{fanotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
  while (::poll(fds, 2, -1) >= 0 || errno == EINTR) {
    // The stop signal wins over pending events, which stopAndTakeOwn() reads after the join.
    if (fds[1].revents) return;
    if (fds[0].revents) readEvents();
  }
}

void CreationWatch::readEvents() {
  alignas(fanotify_event_metadata) char buffer[8192];
  for (;;) {
    const ssize_t length = ::read(fanotify_, buffer, sizeof buffer);
    if (length <= 0) return;
    const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // The entry's name follows the folder's file handle in the event's record.
      const auto* info = reinterpret_cast<const fanotify_event_info_fid*>(event + 1);
      if (event->event_len <= sizeof *event ||
          info->hdr.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME) {
        continue;
      }
      const auto* handle = reinterpret_cast<const file_handle*>(info->handle);
      // The handle's length varies: with handle_bytes of 8 the name starts 8 bytes into f_handle.
      const char* name = reinterpret_cast<const char*>(handle->f_handle) + handle->handle_bytes;
      if (ours(event->pid)) {
        std::lock_guard lock(mutex_);
        own_.insert(name);
      }
    }
  }
}

bool CreationWatch::ours(pid_t pid) const {
  // The mark comes first because a process whose parent ended gets a new one, so climbing from it
  // may miss this process.
  if (carries(pid, mark_)) return true;
  const pid_t self = ::getpid();
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == self) return true;
    // A vanished process gives 0, which ends the climb just as pid 1 does.
    pid = parentOf(pid);
  }
  return false;
}

}  // namespace holmvik::e2e
