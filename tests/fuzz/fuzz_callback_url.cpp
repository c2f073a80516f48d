// Sign-in callback URLs and navigation URLs come from outside: the browser and the page.
#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "MacCore/DesktopSignIn.h"
#include "MacCore/Url.h"
#include "MacCore/WebPolicy.h"

namespace {

std::string asciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The host libcurl itself reads from the text, or "" when it reads none.
std::string curlHost(const std::string& text) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
    return {};
  }
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return {};
  std::string out(host);
  curl_free(host);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto outcome = holmvik::DesktopSignIn::outcome(text);
  if (const auto* code = std::get_if<holmvik::DesktopSignIn::Code>(&outcome)) {
    if (code->code.empty()) std::abort();
  } else if (std::get<holmvik::DesktopSignIn::Refused>(outcome).reason.empty()) {
    std::abort();
  }

  if (const auto url = holmvik::Url::parse(text)) {
    (void)url->decodedPath();
    (void)url->queryItems();
    (void)url->effectivePort();
    // The host read as written names the same host that libcurl reads.
    if (url->host() && url->host()->front() != '[' && text.find('\0') == std::string_view::npos) {
      const std::string decoded = asciiLower(holmvik::percentDecode(*url->host()));
      const std::string curl = asciiLower(curlHost(std::string(text)));
      // libcurl writes numeric IPv4 hosts in their dotted form ("127.1" is "127.0.0.1").
      const bool numeric = curl.find_first_not_of("0123456789.") == std::string::npos;
      if (!numeric && decoded != curl) std::abort();
    }
  }

  static const holmvik::WebPolicy policy("https://acme.holmvik.com");
  const bool own = policy.isOwn(text);
  for (int flags = 0; flags < 4; ++flags) {
    using Policy = holmvik::WebPolicy;
    const auto decision =
        policy.decide(text, flags & 1 ? Policy::Frame::main : Policy::Frame::sub,
                      flags & 2 ? Policy::Opening::newWindow : Policy::Opening::inPlace);
    // Only own URLs may send the user to sign in.
    if (decision == holmvik::WebPolicy::Decision::signIn && !own) std::abort();
  }
  return 0;
}
