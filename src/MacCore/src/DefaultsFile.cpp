/*
 * Turns the text of a defaults file into a JSON object and back, and single values into members of
 * it and back. A text value is stored as a JSON string and bytes as an object whose one member
 * "data" holds Base64, which lets decode() tell them apart. Contents that are not a JSON object
 * parse as an empty one, and a member of any other shape decodes to none.
 */
#include "DefaultsFile.h"

#include <openssl/evp.h>

#include <climits>

#include "MacCore/BoundedJson.h"

namespace holmvik::defaultsfile {
namespace {

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

nlohmann::json parse(std::string_view contents) {
  nlohmann::json parsed = parseBoundedJson(contents);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

std::string serialise(const nlohmann::json& object) {
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

nlohmann::json encode(const DefaultsValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nlohmann::json{{"data", toBase64(std::get<std::vector<std::uint8_t>>(value))}};
}

std::optional<DefaultsValue> decode(const nlohmann::json& member) {
  if (member.is_string()) return member.get<std::string>();
  // An object with members besides "data" is not taken for bytes.
  if (member.is_object() && member.size() == 1) {
    const auto data = member.find("data");
    if (data != member.end() && data->is_string()) {
      if (auto bytes = fromBase64(data->get_ref<const std::string&>())) {
        return DefaultsValue{std::move(*bytes)};
      }
    }
  }
  return std::nullopt;
}

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return {};
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock writes
  // at the end: 4 bytes need 8 + 1. The resize below drops the NUL again.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>{};
  // EVP_DecodeBlock also skips white space at both ends and reads "=" as a
  // zero digit anywhere, so the alphabet and the padding are checked first.
  std::size_t pad = 0;
  // The text is not empty and its length is a multiple of four, so there is a second-last
  // character to read.
  if (text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  for (std::size_t i = 0; i < text.size() - pad; ++i) {
    if (!isBase64Char(text[i])) return std::nullopt;
  }
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
  // "TQ==" decodes to 4D 00 00, and a pad of 2 leaves 4D. "TR==" leaves 4D as well, but encoding
  // that gives "TQ==", so the comparison below refuses it.
  out.resize(out.size() - pad);
  // Unused bits before the padding must be zero: one text per value.
  if (pad > 0 && toBase64(out) != text) return std::nullopt;
  return out;
}

}  // namespace holmvik::defaultsfile
