#include "MacCore/DownloadName.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "MacCore/Unicode.h"

namespace holmvik::DownloadName {
namespace {

constexpr std::size_t kGraphemeLimit = 200;
// Longest file name, in bytes, that the usual Linux file systems (ext4, btrfs, xfs, tmpfs)
// can create.
constexpr std::size_t kNameMax = 255;

// The last component of a "/"-separated path; trailing slashes do not count, and a text made
// only of slashes is "/".
std::string_view lastPathComponent(std::string_view name) {
  const auto end = name.find_last_not_of('/');
  if (end == std::string_view::npos) return name.empty() ? name : std::string_view("/");
  name = name.substr(0, end + 1);
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The longest prefix of whole grapheme clusters of `text` that fits in `bytes` bytes.
std::string prefixWithin(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t low = 0;
  std::size_t high = std::min(unicode::graphemeCount(text), bytes);
  while (low < high) {
    const std::size_t mid = low + (high - low + 1) / 2;
    if (unicode::prefixGraphemes(text, mid).size() <= bytes) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return unicode::prefixGraphemes(text, low);
}

// `base` + `suffix` + "." + `ext` (no dot when `ext` is empty), cut at the end of the base so
// that the name can be created. A name whose extension alone is too long is cut as a whole.
std::string fitted(const std::string& base, const std::string& suffix, const std::string& ext) {
  const std::string tail = suffix + (ext.empty() ? std::string() : "." + ext);
  if (base.size() + tail.size() <= kNameMax) return base + tail;
  if (tail.size() < kNameMax) {
    const std::string cut = prefixWithin(base, kNameMax - tail.size());
    if (!cut.empty()) return cut + tail;
  }
  std::string whole =
      prefixWithin(base + (ext.empty() ? std::string() : "." + ext), kNameMax - suffix.size());
  if (whole.empty()) whole = "Download";
  return whole + suffix;
}

}  // namespace

std::string safe(std::string_view name) {
  std::string s(lastPathComponent(name));
  std::replace(s.begin(), s.end(), '/', '-');
  std::replace(s.begin(), s.end(), ':', '-');
  s = unicode::trimWhitespace(unicode::removeControlAndFormat(s));
  const auto firstNonDot = s.find_first_not_of('.');
  s.erase(0, firstNonDot == std::string::npos ? s.size() : firstNonDot);
  if (s.empty()) return "Download";
  return unicode::prefixGraphemes(s, kGraphemeLimit);
}

std::filesystem::path unique(std::string_view name, const std::filesystem::path& folder,
                             const std::function<bool(const std::filesystem::path&)>& exists) {
  const std::string s = safe(name);
  const auto dot = s.rfind('.');
  const std::string base = dot == std::string::npos ? s : s.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);

  // A safe name may still be longer in bytes than a file name can be (200 emoji are about
  // 800 bytes); such names are shortened at the end of the base to fit.
  std::filesystem::path candidate = folder / (s.size() <= kNameMax ? s : fitted(base, "", ext));
  if (!exists(candidate)) return candidate;
  for (std::uint64_t n = 2; n < std::numeric_limits<std::uint64_t>::max(); ++n) {
    candidate = folder / fitted(base, " " + std::to_string(n), ext);
    if (!exists(candidate)) return candidate;
  }
  return candidate;
}

}  // namespace holmvik::DownloadName
