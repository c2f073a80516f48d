#pragma once

#include <string>

namespace holmvik::shell {

// A text as a menu or button label shows it: toolkits read "_" as the mark of a
// mnemonic, so a literal one is doubled.
inline std::string withoutMnemonics(const std::string& text) {
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

}  // namespace holmvik::shell
