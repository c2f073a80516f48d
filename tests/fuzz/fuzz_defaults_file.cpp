// The defaults file is a file that anything running as the user can change: its object, its
// members, and the base64 of its data values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DefaultsFile.h"

namespace df = holmvik::defaultsfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json object = df::parse(text);
  if (!object.is_object()) std::abort();
  for (const auto& [key, member] : object.items()) {
    const auto value = df::decode(member);
    if (!value) continue;
    // A value that reads is stored back in the one form that reads as the same value.
    const nlohmann::json encoded = df::encode(*value);
    if (df::decode(encoded) != value) std::abort();
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*value)) {
      if (encoded != member) std::abort();  // canonical base64 only
      (void)bytes;
    }
  }
  // The whole file survives a write: what was read reads again.
  if (df::parse(df::serialise(object)) != object) std::abort();

  // The base64 reader on its own.
  if (const auto bytes = df::fromBase64(text)) {
    if (df::toBase64(*bytes) != text) std::abort();
  }
  return 0;
}
