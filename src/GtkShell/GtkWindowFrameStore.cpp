#include "GtkWindowFrameStore.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "MacCore/FileSystem.h"

namespace holmvik::gtk {

namespace {

constexpr int kLargest = 100000;

nlohmann::json readAll(const std::filesystem::path& file) {
  const auto text = fs::readFile(file);
  if (!text) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

}  // namespace

GtkWindowFrameStore::GtkWindowFrameStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path GtkWindowFrameStore::defaultFile() {
  return std::filesystem::path(g_get_user_state_dir()) / "holmvik" / "windows.json";
}

std::optional<WindowFrame> GtkWindowFrameStore::load(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  const auto all = readAll(file_);
  const auto entry = all.find(name);
  if (entry == all.end() || !entry->is_object()) return std::nullopt;
  const auto width = entry->find("width");
  const auto height = entry->find("height");
  if (width == entry->end() || height == entry->end() || !width->is_number_integer() ||
      !height->is_number_integer()) {
    return std::nullopt;
  }
  WindowFrame frame;
  frame.width = width->get<int>();
  frame.height = height->get<int>();
  if (frame.width <= 0 || frame.height <= 0 || frame.width > kLargest || frame.height > kLargest) {
    return std::nullopt;
  }
  if (const auto m = entry->find("maximized"); m != entry->end() && m->is_boolean()) {
    frame.maximized = m->get<bool>();
  }
  if (const auto f = entry->find("fullscreen"); f != entry->end() && f->is_boolean()) {
    frame.fullscreen = f->get<bool>();
  }
  return frame;
}

void GtkWindowFrameStore::save(const std::string& name, const WindowFrame& frame) const {
  if (name.empty()) return;
  auto all = readAll(file_);
  all[name] = {{"width", frame.width},
               {"height", frame.height},
               {"maximized", frame.maximized},
               {"fullscreen", frame.fullscreen}};
  fs::writeFileAtomically(file_, all.dump(2) + "\n");
}

}  // namespace holmvik::gtk
