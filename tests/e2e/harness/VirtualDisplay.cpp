#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace holmvik::e2e {

bool VirtualDisplay::waylandRequested() {
  const char* which = std::getenv("HOLMVIK_E2E_DISPLAY");
  return which && std::string(which) == "wayland";
}

std::string VirtualDisplay::startXvfb(const Environment& env, const std::filesystem::path& log) {
  // Xvfb picks a free display itself and writes its number to fd 3.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  try {
    xServer_ = Process(
        {{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"},
         env,
         log,
         false,
         fds[1]});
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 15000) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start (see " + log.string() + ")");
  return ":" + number;
}

void VirtualDisplay::startWeston(const Environment& env, const std::filesystem::path& log) {
  const auto runtime = env.find("XDG_RUNTIME_DIR");
  if (runtime == env.end()) throw std::runtime_error("weston needs XDG_RUNTIME_DIR");
  wayland_ = true;
  // Weston's headless backend has no seat at all, so no window there ever gets the
  // keyboard or becomes active, which no desktop does to a new window. Its X11
  // backend, on an Xvfb of weston's own, has a seat with a keyboard and a pointer,
  // and its shell gives a new window the keyboard focus as a desktop does. The app
  // sees only the Wayland socket.
  Environment westonEnv = env;
  westonEnv["DISPLAY"] = startXvfb(env, log);
  name_ = "holmvik-e2e-" + std::to_string(::getpid());
  const auto socket = std::filesystem::path(runtime->second) / name_;
  server_ = Process({{"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + name_,
                      "--width=1280", "--height=900", "--idle-time=0", "--no-config"},
                     westonEnv,
                     log,
                     false,
                     -1});
  for (int i = 0; i < 150 && !std::filesystem::exists(socket); ++i) {
    if (!server_.running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!std::filesystem::exists(socket)) {
    throw std::runtime_error("weston did not start (see " + log.string() + ")");
  }
}

VirtualDisplay::VirtualDisplay(const Environment& env, const std::filesystem::path& log) {
  if (waylandRequested()) {
    startWeston(env, log);
  } else {
    name_ = startXvfb(env, log);
  }
}

}  // namespace holmvik::e2e
