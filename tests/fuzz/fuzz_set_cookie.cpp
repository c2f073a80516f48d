// Set-Cookie headers of the redeem response come from the network. Input: the request URL on
// the first line, then one Set-Cookie value per line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "MacCore/DesktopSignIn.h"
#include "MacCore/Unicode.h"
#include "MacCore/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto firstBreak = text.find('\n');
  const std::string url(text.substr(0, firstBreak));
  // The npos case needs its own branch here and in the loop: npos + 1 wraps to 0, so substr would
  // give the whole text again. Here the URL would be read as a cookie, and in the loop the text
  // would never run out.
  text = firstBreak == std::string_view::npos ? std::string_view() : text.substr(firstBreak + 1);

  holmvik::HttpResponse response;
  response.status = 200;
  while (!text.empty()) {
    const auto lineBreak = text.find('\n');
    const std::string line(text.substr(0, lineBreak));
    (void)holmvik::DesktopSignIn::parseSetCookie(line, url);
    // Each line is parsed on its own above and also collected, so that cookies() below sees them
    // all in one response.
    response.headers.emplace_back("Set-Cookie", line);
    text = lineBreak == std::string_view::npos ? std::string_view() : text.substr(lineBreak + 1);
  }

  const auto parsed = holmvik::Url::parse(url);
  // The host stays empty when the URL does not parse or has none, and then a single returned
  // cookie is enough to abort.
  const std::string host =
      parsed && parsed->host() ? holmvik::unicode::lowercase(*parsed->host()) : std::string();
  for (const auto& cookie : holmvik::DesktopSignIn::cookies(response, url)) {
    if (cookie.name.empty() || cookie.path.empty() || cookie.path.front() != '/') std::abort();
    // Case and outer dots do not count in the comparison: ".Acme.example" becomes "acme.example".
    // A parent domain such as "example" still differs from the host and aborts.
    std::string domain = holmvik::unicode::lowercase(cookie.domain);
    while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    while (!domain.empty() && domain.back() == '.') domain.pop_back();
    // Never a cookie for another host.
    if (host.empty() || domain != host) std::abort();
  }
  return 0;
}
