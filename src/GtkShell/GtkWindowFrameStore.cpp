/*
 * Loads and saves window frames by name, passing each call straight to the WindowFrameFile it
 * holds, which also supplies the default file path.
 */
#include "GtkWindowFrameStore.h"

namespace holmvik::gtk {

GtkWindowFrameStore::GtkWindowFrameStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path GtkWindowFrameStore::defaultFile() {
  return WindowFrameFile::defaultFile();
}

std::optional<WindowFrame> GtkWindowFrameStore::load(const std::string& name) const {
  return file_.load(name);
}

void GtkWindowFrameStore::save(const std::string& name, const WindowFrame& frame) const {
  file_.save(name, frame);
}

}  // namespace holmvik::gtk
