#include "MacCore/DesktopSignIn.h"

#include <unicode/utf8.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "MacCore/Ascii.h"
#include "MacCore/BoundedJson.h"
#include "MacCore/Settings.h"
#include "MacCore/Unicode.h"
#include "MacCore/Url.h"

namespace holmvik::DesktopSignIn {
namespace {

constexpr std::size_t kDeviceNameLimit = 80;

// `base` with `path` appended behind one "/"; any query or fragment of the base is dropped.
std::string endpoint(std::string_view base, std::string_view path) {
  std::string url(base.substr(0, base.find_first_of("?#")));
  if (!url.empty() && url.back() == '/') url.pop_back();
  url += '/';
  url += path;
  return url;
}

std::string trimDots(const std::string& text) {
  const auto first = text.find_first_not_of('.');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of('.');
  return text.substr(first, last - first + 1);
}

// Whether the bytes are well-formed UTF-8. A query value that decodes to anything else counts
// as absent, as it has no text.
bool isUtf8(std::string_view s) {
  if (s.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Whether every "%" starts an escape of two hex digits. A URL with any other
// "%" is no URL a browser or the service makes: the callback fails whole.
bool wellFormedEscapes(std::string_view text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return false;
  }
  return true;
}

}  // namespace

const std::string& callbackScheme() {
  return settings().callbackScheme;
}

std::string startURL(std::string_view base, const PKCE& pkce, std::string_view installationID,
                     const std::optional<std::string>& deviceName) {
  std::vector<std::pair<std::string_view, std::string>> items{
      {"client", "desktop"},
      {"code_challenge", pkce.challenge},
      {"code_challenge_method", "S256"},
      {"device_id", std::string(installationID)},
  };
  if (deviceName && !deviceName->empty()) {
    items.emplace_back("device_name", unicode::prefixGraphemes(*deviceName, kDeviceNameLimit));
  }
  std::string url = endpoint(base, "api/mobile/v1/auth/start");
  char separator = '?';
  for (const auto& [name, value] : items) {
    url += separator;
    url += percentEncodeQueryComponent(name);
    url += '=';
    url += percentEncodeQueryComponent(value);
    separator = '&';
  }
  return url;
}

Outcome outcome(std::string_view callbackURL) {
  const Refused failed{"failed"};
  const auto url = Url::parse(callbackURL);
  if (!url || url->scheme() != callbackScheme()) return failed;
  if (!url->host() || unicode::lowercase(*url->host()) != callbackHost) return failed;
  if (!url->rawQuery() || !wellFormedEscapes(*url->rawQuery())) return failed;
  const auto items = url->queryItems();
  for (const auto& [name, value] : items) {
    if (name != "error") continue;
    if (value && !value->empty() && isUtf8(*value)) return Refused{*value};
    break;
  }
  for (const auto& [name, value] : items) {
    if (name != "code") continue;
    if (value && !value->empty() && isUtf8(*value)) return Code{*value};
    break;
  }
  return failed;
}

HttpRequest redeemRequest(std::string_view base, std::string_view code, std::string_view verifier,
                          std::string_view installationID, std::string_view userAgent) {
  HttpRequest request;
  request.method = "POST";
  request.url = endpoint(base, "api/mobile/v1/auth/desktop-session");
  request.headers = {
      {"Content-Type", "application/json"},
      {"Accept", "application/json"},
      {"User-Agent", std::string(userAgent)},
  };
  request.timeout = std::chrono::seconds(20);
  // However steadily it trickles: a full-size answer over a 56 kbit/s line
  // takes about 75 s, after a connect phase of at most 20 s.
  request.deadline = std::chrono::minutes(4);
  // A refusal is a small JSON object; room to spare for an error page in front
  // of the service. A good answer's body is cut there and not read.
  request.maxBodyBytes = std::size_t{512} * 1024;
  request.reloadIgnoringCache = true;
  request.handleCookies = false;
  // nlohmann's objects keep their keys sorted, and a dump without indent has no whitespace.
  const nlohmann::json body{{"code", std::string(code)},
                            {"code_verifier", std::string(verifier)},
                            {"device_id", std::string(installationID)}};
  try {
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    // Not valid UTF-8: there is no JSON text for it, so the request goes without a body.
    request.body.reset();
  }
  return request;
}

std::vector<Cookie> cookies(const HttpResponse& response, std::string_view requestURL) {
  std::vector<Cookie> kept;
  const auto url = Url::parse(requestURL);
  const std::string host = url && url->host() ? unicode::lowercase(*url->host()) : std::string();
  // A URL without a host owns no cookies.
  if (host.empty()) return kept;
  for (const auto& [name, value] : response.headers) {
    if (!asciiEqualsIgnoringCase(name, "Set-Cookie")) continue;
    auto cookie = parseSetCookie(value, requestURL);
    if (!cookie) continue;
    if (trimDots(unicode::lowercase(cookie->domain)) != host) continue;
    kept.push_back(std::move(*cookie));
  }
  return kept;
}

std::string refusalReason(std::string_view body) {
  const char* const failed = "failed";
  // A body nested too deep is no JSON object: "failed".
  const auto json = parseBoundedJson(body);
  if (!json.is_object()) return failed;
  std::optional<std::string> fields[2];
  const char* keys[2] = {"reason", "error"};
  for (int i = 0; i < 2; ++i) {
    const auto it = json.find(keys[i]);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) return failed;
    fields[i] = it->get<std::string>();
  }
  if (fields[0]) return *fields[0];
  if (fields[1]) return *fields[1];
  return failed;
}

}  // namespace holmvik::DesktopSignIn
