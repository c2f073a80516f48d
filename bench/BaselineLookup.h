#pragma once

#include <string>

namespace holmvik::bench {

// What lookupGet answers for an address without a domain.
constexpr int kNoDomain = 2;

// GETs the lookup address for EMAIL once, trusting the app's CAs, and prints the
// milliseconds it took; 0 on an answer of 200, 1 on any failure.
int lookupGet(const std::string& email);

}  // namespace holmvik::bench
