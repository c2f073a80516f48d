#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "MacCore/WindowFrameFile.h"

namespace holmvik::shell {

// The saved size and state of a window. GTK 4 cannot place toplevels, so the
// position is left to the window manager and is not kept.
using WindowFrame = holmvik::WindowFrame;

// Window frames by autosave name in one small JSON file, replaced atomically
// (the logic library's WindowFrameFile). An unreadable file or entry reads as
// absent; failed writes are silent.
class WindowFrameStore {
 public:
  explicit WindowFrameStore(std::filesystem::path file);
  // $XDG_STATE_HOME/holmvik/windows.json (XDG_STATE_HOME defaults to ~/.local/state).
  static std::filesystem::path defaultFile();

  std::optional<WindowFrame> load(const std::string& name) const;
  void save(const std::string& name, const WindowFrame& frame) const;

 private:
  WindowFrameFile file_;
};

}  // namespace holmvik::shell
