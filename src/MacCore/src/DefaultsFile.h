#pragma once

// The file format of FileDefaultsStore: one JSON object whose members are the
// keys. A text value is a JSON string; a data value is an object with the
// single member "data" holding the bytes in standard base64 with padding:
//
//   {"installationID": "0F6C...", "company": {"data": "eyJob3N0Ijo..."}}
//
// Members of any other shape read as absent and are kept untouched by writes.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MacCore/DefaultsStore.h"

namespace holmvik::defaultsfile {

// The largest defaults file that is read. The app stores two short values
// (an identifier and a company of a few hundred bytes); 256 KiB is a
// thousand times that, and bounds what every read-through get() parses. A
// bigger file reads as empty, like a damaged one, and is replaced on the next
// write.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} * 1024;

// The file's object; anything that is not a JSON object (too deep included)
// is an empty one.
nlohmann::json parse(std::string_view contents);
// The file's text for the object: indented, with a final line break. Texts
// that are not UTF-8 are stored with replacement characters.
std::string serialise(const nlohmann::json& object);

nlohmann::json encode(const DefaultsValue& value);
// None for a member of any other shape.
std::optional<DefaultsValue> decode(const nlohmann::json& member);

std::string toBase64(const std::vector<std::uint8_t>& bytes);
// Only canonical standard base64 with padding, exactly what toBase64 writes:
// none for anything else.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);

}  // namespace holmvik::defaultsfile
