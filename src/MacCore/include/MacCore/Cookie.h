#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace holmvik {

// One HTTP cookie, in the form a web engine's cookie store takes.
struct Cookie {
  enum class SameSite { unspecified, none, lax, strict };

  std::string name;
  std::string value;
  std::string domain;  // as parsed: a leading "." marks a domain cookie
  std::string path;
  std::optional<std::chrono::system_clock::time_point> expires;  // none: a session cookie
  bool secure = false;
  bool httpOnly = false;
  SameSite sameSite = SameSite::unspecified;

  friend bool operator==(const Cookie&, const Cookie&) = default;
};

}  // namespace holmvik
