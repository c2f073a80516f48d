/*
 * Reads an os-release text and judges from it whether the system's web engine still receives
 * updates. webEngineUpdates looks up ID and then VERSION_ID through osReleaseValue, which strips
 * the shell quoting with unquoted. Only Debian with a leading version number of 12 or lower yields
 * ended; a missing or unreadable value falls back to received.
 */
#include "ShellCore/EngineUpdates.h"

#include <charconv>

namespace holmvik::shell {
namespace {

std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  value = value.substr(1, value.size() - 2);
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Drops the backslash and keeps the character after it, so a\"b becomes a"b; single-quoted
    // text, returned above, keeps its backslashes.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> osReleaseValue(std::string_view osRelease, std::string_view key) {
  std::optional<std::string> found;
  while (!osRelease.empty()) {
    const auto end = osRelease.find('\n');
    std::string_view line = osRelease.substr(0, end);
    osRelease = end == std::string_view::npos ? std::string_view{} : osRelease.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || line.substr(0, equals) != key) continue;
    found = unquoted(line.substr(equals + 1));  // the last assignment holds, as in a shell
  }
  return found;
}

platform::WebEngineUpdates webEngineUpdates(std::string_view osRelease) {
  using platform::WebEngineUpdates;
  if (osReleaseValue(osRelease, "ID") != "debian") return WebEngineUpdates::received;
  const auto version = osReleaseValue(osRelease, "VERSION_ID");
  if (!version || version->empty()) return WebEngineUpdates::received;
  int major = 0;
  const auto* first = version->data();
  // Parsing stops at the first non-digit, so "12.5" gives 12 and ended, while a value without a
  // leading number gives received.
  const auto [rest, error] = std::from_chars(first, first + version->size(), major);
  if (error != std::errc() || rest == first) return WebEngineUpdates::received;
  return major <= 12 ? WebEngineUpdates::ended : WebEngineUpdates::received;
}

}  // namespace holmvik::shell
