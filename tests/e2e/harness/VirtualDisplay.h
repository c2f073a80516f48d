#pragma once

#include <filesystem>
#include <string>

#include "Process.h"

namespace holmvik::e2e {

// A display server of its own: an Xvfb (1280x900, 24 bit, no TCP) on a free display
// number, or, when HOLMVIK_E2E_DISPLAY=wayland, Debian's weston (desktop shell, with a
// keyboard and a pointer) on a socket in the session's XDG_RUNTIME_DIR, drawn into an
// Xvfb that only weston uses.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const Environment& env, const std::filesystem::path& log);
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // What the tests of this process run on.
  static bool waylandRequested();

  bool wayland() const { return wayland_; }
  const std::string& name() const { return name_; }  // ":N", or the Wayland socket's name

 private:
  std::string startXvfb(const Environment& env, const std::filesystem::path& log);
  void startWeston(const Environment& env, const std::filesystem::path& log);

  Process xServer_;
  Process server_;  // weston, which goes before the Xvfb it draws into
  std::string name_;
  bool wayland_ = false;
};

}  // namespace holmvik::e2e
