#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode text operations on UTF-8 strings, backed by ICU. Invalid UTF-8 is
// read with U+FFFD replacements; no operation throws.
namespace holmvik::unicode {

// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);

// The first `limit` grapheme clusters of the text.
std::string prefixGraphemes(std::string_view utf8, std::size_t limit);

// Removes white space and line breaks (Unicode White_Space, which covers the
// category Z characters, U+0009 to U+000D and U+0085) from both ends.
std::string trimWhitespace(std::string_view utf8);

// Full Unicode lower-casing (root locale).
std::string lowercase(std::string_view utf8);

// Canonical composition (NFC): two texts are canonically equivalent exactly when
// their NFC forms are equal.
std::string nfc(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);

// Removes every scalar of the general categories Cc and Cf.
std::string removeControlAndFormat(std::string_view utf8);

}  // namespace holmvik::unicode
