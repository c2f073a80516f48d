#pragma once

#include <string>
#include <string_view>

namespace holmvik {

// Lower-cases the ASCII letters A–Z and leaves every other byte as it is: for
// protocol tokens (schemes, header names, language tags), never for text
// shown to people (that is lowercase() in Unicode.h).
char asciiLowercase(char c);
std::string asciiLowercase(std::string_view text);
// Whether the two are equal once both are ASCII lower-cased.
bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, ASCII case ignored.
bool asciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace holmvik
