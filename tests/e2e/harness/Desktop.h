#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"

namespace holmvik::e2e {

// The test's desktop: default applications, synthesized input and screenshots, all on
// the test's own display and XDG folders.
class Desktop {
 public:
  Desktop(Environment env, std::string display)
      : env_(std::move(env)), display_(std::move(display)) {}

  // Makes `desktopId` (a file in XDG_DATA_HOME/applications) the default for `mimeType`
  // in XDG_CONFIG_HOME/mimeapps.list, keeping every other line of that file.
  void setDefault(const std::string& mimeType, const std::string& desktopId) const;
  // Writes a desktop entry into XDG_DATA_HOME/applications.
  void writeEntry(const std::string& desktopId, const std::string& name, const std::string& exec,
                  const std::vector<std::string>& mimeTypes) const;

  // The app's desktop entry, so that `xdg-open <scheme>://...` starts (and so
  // forwards to) the app: the project's installer when it works, else one written here.
  void installAppEntry(const std::string& appBinary, const std::filesystem::path& log) const;

  // The X window of a process (its first visible top-level), or 0.
  unsigned long windowOf(int pid) const;
  // The smallest visible window of a process, or of those whose title matches
  // `titlePattern` (a panel, when one is up beside its main window), or 0.
  unsigned long smallestWindowOf(int pid) const;
  unsigned long smallestWindowNamed(const std::string& titlePattern) const;
  // Gives the window the keyboard focus; there is no window manager to do it.
  bool focus(unsigned long window) const;
  // Types text into the focused window; false when xdotool failed.
  bool type(const std::string& text) const;
  // Moves the pointer to a point of the screen and clicks the first button.
  bool click(int x, int y) const;
  // The position of a window on the screen; false when unknown.
  bool position(unsigned long window, int& x, int& y) const;
  // Presses a key combination such as "Return" or "ctrl+q".
  bool key(const std::string& combo) const;

  // A PNG of the whole screen.
  bool screenshot(const std::filesystem::path& file) const;

  struct Pixel {
    std::uint8_t r, g, b;
  };
  // The pixels of a rectangle of a PNG, row by row; empty when it cannot be read.
  static std::vector<Pixel> pixels(const std::filesystem::path& png, int x, int y, int width,
                                   int height);

  const Environment& environment() const { return env_; }
  const std::string& display() const { return display_; }
  // Runs xdotool on the display (a drag, a window moved); false when it failed.
  bool xdotool(std::vector<std::string> args, std::string* output = nullptr) const;
  unsigned long smallestWindow(std::vector<std::string> search) const;

 private:
  Environment env_;
  std::string display_;
};

}  // namespace holmvik::e2e
