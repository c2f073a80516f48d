/*
 * Lowers and compares text byte by byte, changing only A to Z, so the result does not depend on
 * the locale and the bytes of non-ASCII UTF-8 characters pass unchanged.
 */
#include "MacCore/Ascii.h"

namespace holmvik {

char asciiLowercase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = asciiLowercase(c);
  return lowered;
}

bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLowercase(a[i]) != asciiLowercase(b[i])) return false;
  }
  return true;
}

bool asciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // An empty prefix matches any text.
  return text.size() >= prefix.size() &&
         asciiEqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace holmvik
