// Response header lines come from the network. Input: the first byte picks the
// cap, the rest is fed one line (up to and including each LF) at a time.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MacCore/ResponseHeaders.h"

namespace {

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cap = 1 + static_cast<std::size_t>(data[0]) * 64;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  holmvik::ResponseHeaders headers(cap);
  bool refused = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    const bool kept = headers.addLine(text.substr(0, length));
    // Once past the cap, always past it, with nothing kept.
    if (refused && kept) std::abort();
    refused = refused || !kept;
    if (refused && (!headers.tooLarge() || !headers.headers().empty())) std::abort();
    text.remove_prefix(length);
  }

  std::size_t bytes = 0;
  for (const auto& [name, value] : headers.headers()) {
    if (name.empty()) std::abort();
    for (const char c : name) {
      if (!isTokenChar(c)) std::abort();
    }
    for (const char c : value) {
      if (c == '\r' || c == '\n' || c == '\0') std::abort();
    }
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) std::abort();
    bytes += name.size() + value.size();
  }
  // What is kept never outgrows what was read, which the cap bounds.
  if (bytes > cap) std::abort();
  return 0;
}
