#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode text operations on UTF-8 strings, backed by ICU. Invalid UTF-8 is
// read with U+FFFD replacements; no operation throws.
namespace holmvik::unicode {

// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);
// The same, but it stops at `limit`: the answer is min(count, limit), and the
// text is read on UTF-8 directly only as far as the limit-th cluster, so a
// check against a small bound costs the same on a huge text.
std::size_t graphemeCountUpTo(std::string_view utf8, std::size_t limit);

// The first `limit` grapheme clusters of the text.
std::string prefixGraphemes(std::string_view utf8, std::size_t limit);
// The same part of the text, as a view, read on UTF-8 directly only as far as
// the limit-th cluster, so that cutting a huge text costs what the part costs.
// Bytes that are not UTF-8 count as one cluster each.
std::string_view prefixGraphemesView(std::string_view utf8, std::size_t limit);

// Removes white space and line breaks (Unicode White_Space, which covers the
// category Z characters, U+0009 to U+000D and U+0085) from both ends.
std::string trimWhitespace(std::string_view utf8);
// The same part of the text, as a view, read from both ends on UTF-8 directly:
// only the white space at the ends is looked at. Bytes that are not UTF-8 count
// as not white space and are kept as they are.
std::string_view trimWhitespaceView(std::string_view utf8);

// Full Unicode lower-casing (root locale).
std::string lowercase(std::string_view utf8);

// Canonical composition (NFC): two texts are canonically equivalent exactly when
// their NFC forms are equal.
std::string nfc(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);

// Removes every scalar of the general categories Cc and Cf.
std::string removeControlAndFormat(std::string_view utf8);

}  // namespace holmvik::unicode
