#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace holmvik {

// The saved size and state of a window. The position is not kept: on Linux it
// is left to the window manager.
struct WindowFrame {
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// Window frames by autosave name in one small JSON file, replaced atomically:
//
//   {"main": {"width": 1280, "height": 840, "maximized": false, "fullscreen": false}}
//
// An unreadable file or entry reads as absent; failed writes are silent.
class WindowFrameFile {
 public:
  // The largest file that is read: an entry takes under 100 bytes and the app
  // has one window, so 64 KiB is generous. A bigger file reads as empty and is
  // replaced by the next save.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024;
  // Widths and heights outside 1...kLargest read as no frame.
  static constexpr int kLargest = 100000;

  explicit WindowFrameFile(std::filesystem::path file);
  // $XDG_STATE_HOME/holmvik/windows.json (XDG_STATE_HOME defaults to
  // ~/.local/state); empty without a home folder.
  static std::filesystem::path defaultFile();

  std::optional<WindowFrame> load(const std::string& name) const;
  // Keeps the other names' entries. False when nothing was written.
  bool save(const std::string& name, const WindowFrame& frame) const;

  // The frame stored under `name` in a file's text. Numbers are range-checked
  // as they are stored (64-bit integers) before they become an int, so that
  // 4294967396 is no width of 100; fractions are no width at all.
  static std::optional<WindowFrame> parse(std::string_view json, const std::string& name);

 private:
  std::filesystem::path file_;
};

}  // namespace holmvik
