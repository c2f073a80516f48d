#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace holmvik {

// The CURLOPT_PROXY value for one answer of the system's proxy resolver:
// "" for "direct://", the proxy URL for a kind curl speaks (SOCKS 5 with the
// name resolved by the proxy, as the resolver means it), none for any other.
std::optional<std::string> curlProxyFor(std::string_view answer);

}  // namespace holmvik
