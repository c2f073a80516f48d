/*
 * Forwards loading and saving by window name to the WindowFrameFile it owns, which is built on the
 * given path; the default path comes from that class too.
 */
#include "ShellCore/WindowFrameStore.h"

namespace holmvik::shell {

WindowFrameStore::WindowFrameStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path WindowFrameStore::defaultFile() {
  return WindowFrameFile::defaultFile();
}

std::optional<WindowFrame> WindowFrameStore::load(const std::string& name) const {
  return file_.load(name);
}

void WindowFrameStore::save(const std::string& name, const WindowFrame& frame) const {
  file_.save(name, frame);
}

}  // namespace holmvik::shell
