#pragma once

#include <array>
#include <string_view>

#include "MacCore/Wording.h"

namespace holmvik::detail {

// The texts of one language, indexed by Wording::Key.
using WordingTexts = std::array<std::string_view, Wording::keyCount>;

// One row per language, in the order of Wording::languages().
const std::array<WordingTexts, 4>& wordingTable();

}  // namespace holmvik::detail
