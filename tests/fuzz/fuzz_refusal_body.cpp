// The body of a refused redeem response comes from the network.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MacCore/DesktopSignIn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string reason = holmvik::DesktopSignIn::refusalReason(body);
  // A reason is either the client's own "failed" or a text that the body carried.
  if (reason != "failed" && body.find('"') == std::string_view::npos) std::abort();
  return 0;
}
