#pragma once

#include <string>
#include <string_view>

namespace holmvik {

// Text made safe to place inside HTML element content and quoted attributes.
std::string htmlEscaped(std::string_view text);

}  // namespace holmvik
