#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "MacCore/Cookie.h"
#include "MacCore/HttpSession.h"
#include "MacCore/PKCE.h"

namespace holmvik::DesktopSignIn {

// Settings::callbackScheme of this build.
const std::string& callbackScheme();
inline constexpr std::string_view callbackHost = "auth-done";

struct Code {
  std::string code;
  friend bool operator==(const Code&, const Code&) = default;
};
struct Refused {
  std::string reason;
  friend bool operator==(const Refused&, const Refused&) = default;
};
using Outcome = std::variant<Code, Refused>;

// base: "https://" + company host, no path.
std::string startURL(std::string_view base, const PKCE& pkce, std::string_view installationID,
                     const std::optional<std::string>& deviceName);
Outcome outcome(std::string_view callbackURL);
HttpRequest redeemRequest(std::string_view base, std::string_view code, std::string_view verifier,
                          std::string_view installationID, std::string_view userAgent);
// The cookies of the redeem response that belong to the request URL's host.
std::vector<Cookie> cookies(const HttpResponse& response, std::string_view requestURL);
std::string refusalReason(std::string_view body);

// RFC 6265 section 5.2: one Set-Cookie value, with the defaults of the URL.
std::optional<Cookie> parseSetCookie(std::string_view header, std::string_view requestURL);

}  // namespace holmvik::DesktopSignIn
