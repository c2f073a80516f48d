/*
 * Wraps ICU for UTF-8 strings: counting and cutting by grapheme cluster, trimming, lower case,
 * normalization and filtering. Some functions convert to UTF-16 and back, while the view-returning
 * ones and graphemeCountUpTo work on the UTF-8 bytes directly, without a copy of the text.
 * Returned views point into the caller's text and must not outlive it. When ICU cannot supply a
 * break iterator or normalizer, each function falls back to a simpler result instead of reporting
 * an error.
 */
#include "MacCore/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace holmvik::unicode {
namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
  // Malformed bytes become U+FFFD, so converting there and back does not preserve them.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Walks the grapheme boundaries; returns the UTF-16 offset after `limit`
// clusters (or the end) and the number of clusters seen.
std::pair<int32_t, std::size_t> graphemeWalk(const icu::UnicodeString& u, std::size_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator, code points stand in for clusters, and the offset is the end of the text
  // whatever the limit.
  if (U_FAILURE(status) || !it) return {u.length(), static_cast<std::size_t>(u.countChar32())};
  it->setText(u);
  std::size_t count = 0;
  int32_t pos = it->first();
  while (count < limit) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    pos = next;
    ++count;
  }
  return {pos, count};
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
  // The largest size_t serves as no limit.
  return graphemeWalk(fromUtf8(utf8), static_cast<std::size_t>(-1)).second;
}

std::size_t graphemeCountUpTo(std::string_view utf8, std::size_t limit) {
  if (limit == 0 || utf8.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // A UTF-8 UText is read in small chunks as the iterator advances; nothing
  // is converted up front.
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  // Declared before the iterator, so it is destroyed after it and the text stays open as long as
  // the iterator uses it.
  const std::unique_ptr<UText, UText* (*)(UText*)> owned(text, utext_close);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // The fallback reads the whole text, so the limit has to be applied afterwards.
  if (U_FAILURE(status) || !it) return std::min(graphemeCount(utf8), limit);
  it->setText(text, status);
  if (U_FAILURE(status)) return std::min(graphemeCount(utf8), limit);
  std::size_t count = 0;
  it->first();
  while (count < limit && it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string_view trimWhitespaceView(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  // Offsets are int32_t in ICU's macros; ends of longer texts are read from a
  // window of the last bytes, which holds any one code point.
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t window = std::min<std::size_t>(utf8.size() - start, 4);
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes + start, i, static_cast<int32_t>(window), c);
    // A malformed sequence gives a negative c and ends the trimming, so broken bytes are kept.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    start += static_cast<std::size_t>(i);
  }
  std::size_t end = utf8.size();
  while (end > start) {
    // Four bytes hold the longest UTF-8 sequence. The window may start in the middle of a
    // character, which does no harm because only its last one is read.
    const std::size_t window = std::min<std::size_t>(end - start, 4);
    const uint8_t* from = bytes + end - window;
    auto i = static_cast<int32_t>(window);
    UChar32 c = 0;
    U8_PREV(from, 0, i, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    // i now marks where the last code point starts. For "a" and a no-break space, three bytes, i
    // goes from 3 to 1 and end drops by 2.
    end -= window - static_cast<std::size_t>(i);
  }
  return utf8.substr(start, end - start);
}

std::string_view prefixGraphemesView(std::string_view utf8, std::size_t limit) {
  if (limit == 0 || utf8.empty()) return utf8.substr(0, 0);
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  const std::unique_ptr<UText, UText* (*)(UText*)> owned(text, utext_close);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // A failure gives an empty view here, whereas prefixGraphemes returns the whole text.
  if (U_FAILURE(status) || !it) return utf8.substr(0, 0);
  it->setText(text, status);
  if (U_FAILURE(status)) return utf8.substr(0, 0);
  // On a UTF-8 text the iterator's positions are byte offsets.
  std::size_t count = 0;
  int32_t end = it->first();
  while (count < limit) {
    const int32_t next = it->next();
    // The text has fewer clusters than the limit, so it is returned whole.
    if (next == icu::BreakIterator::DONE) return utf8;
    end = next;
    ++count;
  }
  return utf8.substr(0, static_cast<std::size_t>(end));
}

std::string prefixGraphemes(std::string_view utf8, std::size_t limit) {
  const icu::UnicodeString u = fromUtf8(utf8);
  const auto [end, count] = graphemeWalk(u, limit);
  (void)count;
  // Returning the input instead of converting back keeps an uncut text identical byte for byte.
  if (end >= u.length()) return std::string(utf8);
  return toUtf8(icu::UnicodeString(u, 0, end));
}

std::string trimWhitespace(std::string_view utf8) {
  const icu::UnicodeString u = fromUtf8(utf8);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end) {
    const UChar32 c = u.char32At(start);
    if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    // A code point outside the basic plane takes two UTF-16 units, so a step of one would land
    // inside it.
    start += U16_LENGTH(c);
  }
  while (end > start) {
    const int32_t prev = u.moveIndex32(end, -1);
    if (!u_hasBinaryProperty(u.char32At(prev), UCHAR_WHITE_SPACE)) break;
    end = prev;
  }
  if (start == 0 && end == u.length()) return std::string(utf8);
  return toUtf8(icu::UnicodeString(u, start, end - start));
}

std::string lowercase(std::string_view utf8) {
  icu::UnicodeString u = fromUtf8(utf8);
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "I" into a dotless i.
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string nfc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !n) return std::string(utf8);
  const icu::UnicodeString out = n->normalize(fromUtf8(utf8), status);
  if (U_FAILURE(status)) return std::string(utf8);
  return toUtf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Equal bytes skip the normalization. Otherwise "é" as one code point matches "e" with a
  // combining accent.
  return a == b || nfc(a) == nfc(b);
}

std::string removeControlAndFormat(std::string_view utf8) {
  const icu::UnicodeString u = fromUtf8(utf8);
  icu::UnicodeString out;
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    const int8_t type = u_charType(c);
    // Control characters include tabs and line breaks, so lines run together. Format characters
    // include the zero-width joiner, so a joined emoji falls apart into its pieces.
    if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) out.append(c);
    i += U16_LENGTH(c);
  }
  return toUtf8(out);
}

}  // namespace holmvik::unicode
