// Sign-in callback URLs and navigation URLs come from outside: the browser and the page.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "MacCore/DesktopSignIn.h"
#include "MacCore/Url.h"
#include "MacCore/WebPolicy.h"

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
  }

  static const holmvik::WebPolicy policy("https://acme.holmvik.com");
  const bool own = policy.isOwn(text);
  for (int flags = 0; flags < 4; ++flags) {
    const auto decision = policy.decide(text, flags & 1, flags & 2);
    // Only own URLs may send the user to sign in.
    if (decision == holmvik::WebPolicy::Decision::signIn && !own) std::abort();
  }
  return 0;
}
