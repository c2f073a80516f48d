/*
 * Keeps window sizes and their maximized and fullscreen flags in one JSON file, an object with one
 * entry per window name. Reading goes from the file through parseAll to frameOf, and input that
 * does not fit yields no frame rather than an error. Saving reads the whole object, replaces one
 * entry and writes everything back, so the entries of other windows survive.
 */
#include "MacCore/WindowFrameFile.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "MacCore/BoundedJson.h"
#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

// Whatever is not a JSON object becomes an empty one, so frameOf finds no entry and save can index
// the result by name; on an array that indexing would throw.
nlohmann::json parseAll(std::string_view text) {
  auto parsed = parseBoundedJson(text);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

nlohmann::json readAll(const std::filesystem::path& file) {
  const auto text = fs::readStoredFile(file, WindowFrameFile::kMaxFileBytes);
  if (!text) return nlohmann::json::object();
  return parseAll(*text);
}

// A stored integer within 1...kLargest, checked at its stored width before it
// is narrowed.
std::optional<int> dimension(const nlohmann::json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  // Unsigned comes first because is_number_integer is also true for unsigned values. A stored
  // 4294968096 (2^32 + 800) narrowed before the check could pass as 800.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value < 1 || value > static_cast<std::uint64_t>(WindowFrameFile::kLargest)) {
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value < 1 || value > WindowFrameFile::kLargest) return std::nullopt;
    return static_cast<int>(value);
  }
  // Floating-point numbers end here too, even whole ones: 800.0 gives no dimension.
  return std::nullopt;
}

std::optional<WindowFrame> frameOf(const nlohmann::json& all, const std::string& name) {
  if (name.empty()) return std::nullopt;
  const auto entry = all.find(name);
  if (entry == all.end() || !entry->is_object()) return std::nullopt;
  const auto width = dimension(*entry, "width");
  const auto height = dimension(*entry, "height");
  // Width and height are both required, while a flag that is missing or not a boolean just keeps
  // WindowFrame's default.
  if (!width || !height) return std::nullopt;
  WindowFrame frame;
  frame.width = *width;
  frame.height = *height;
  if (const auto m = entry->find("maximized"); m != entry->end() && m->is_boolean()) {
    frame.maximized = m->get<bool>();
  }
  if (const auto f = entry->find("fullscreen"); f != entry->end() && f->is_boolean()) {
    frame.fullscreen = f->get<bool>();
  }
  return frame;
}

}  // namespace

WindowFrameFile::WindowFrameFile(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path WindowFrameFile::defaultFile() {
  const std::filesystem::path state = fs::stateHome();
  // Without a state directory the result is an empty path, not a relative one.
  if (state.empty()) return {};
  return state / "holmvik" / "windows.json";
}

std::optional<WindowFrame> WindowFrameFile::parse(std::string_view json, const std::string& name) {
  return frameOf(parseAll(json), name);
}

std::optional<WindowFrame> WindowFrameFile::load(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  return frameOf(readAll(file_), name);
}

bool WindowFrameFile::save(const std::string& name, const WindowFrame& frame) const {
  // Refused because frameOf never returns a frame for an empty name.
  if (name.empty()) return false;
  auto all = readAll(file_);
  all[name] = {{"width", frame.width},
               {"height", frame.height},
               {"maximized", frame.maximized},
               {"fullscreen", frame.fullscreen}};
  // A name that is not UTF-8 is stored with replacement characters.
  return fs::writeFileAtomically(
      file_, all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace holmvik
