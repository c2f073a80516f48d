#include "CurlProxy.h"

#include <array>
#include <utility>

#include "MacCore/Ascii.h"

namespace holmvik {

std::optional<std::string> curlProxyFor(std::string_view answer) {
  const std::size_t colon = answer.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = asciiLowercase(answer.substr(0, colon));
  const std::string_view rest = answer.substr(colon + 3);
  if (scheme == "direct") return std::string();
  // What the resolver says against what curl calls it. A SOCKS 5 proxy of
  // the system resolves names itself; curl's "socks5" would do so locally.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kinds{{
      {"http", "http"},
      {"https", "https"},
      {"socks", "socks5h"},
      {"socks5", "socks5h"},
      {"socks4a", "socks4a"},
      {"socks4", "socks4"},
  }};
  for (const auto& [said, curl] : kinds) {
    if (scheme == said && !rest.empty()) return std::string(curl) + "://" + std::string(rest);
  }
  return std::nullopt;
}

}  // namespace holmvik
