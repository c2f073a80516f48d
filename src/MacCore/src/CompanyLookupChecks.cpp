#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "MacCore/BoundedJson.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/FileSystem.h"
#include "MacCore/Settings.h"
#include "MacCore/Unicode.h"

namespace holmvik {
namespace {

// The service publishes its answers under keys made with this prefix.
constexpr std::string_view kKeyPrefix = "holmvik:";
constexpr std::size_t kMaxNameLength = 120;

bool isLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Whole-text match of
//   [a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+
// that is, two or more dot-separated labels of a-z, 0-9 and "-", each starting
// and ending with a letter or digit. A linear scan, since a backtracking regex
// engine recurses per character and can exhaust the stack on long input.
bool isHostName(std::string_view text) {
  std::size_t labels = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view label =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      if (!isLabelChar(c)) return false;
    }
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

}  // namespace

std::optional<std::string> CompanyLookup::domain(std::string_view typed) {
  const std::string text = unicode::lowercase(unicode::trimWhitespace(typed));
  const std::size_t at = text.rfind('@');
  // The local part may hold anything, other "@" signs included, but not nothing.
  if (at == std::string::npos || at == 0) return std::nullopt;
  std::string result = text.substr(at + 1);
  if (!isHostName(result)) return std::nullopt;
  return result;
}

std::string CompanyLookup::lookupKey(std::string_view domain) {
  const std::string input = std::string(kKeyPrefix) + unicode::lowercase(domain);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    size = 0;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // The first 16 bytes of the digest, in lower-case hexadecimal.
  for (unsigned int i = 0; i < size && i < 16; ++i) {
    key += kHex[digest[i] >> 4];
    key += kHex[digest[i] & 0x0f];
  }
  return key;
}

bool CompanyLookup::isCompanyHost(std::string_view host) {
  const std::string suffix = "." + settings().serviceDomain;
  if (!host.ends_with(suffix)) return false;
  if (host.size() <= suffix.size()) return false;
  return isHostName(host);
}

std::optional<Company> CompanyLookup::validated(std::string_view name, std::string_view host) {
  // Only the white space at the ends and the first kMaxNameLength + 1
  // characters are ever looked at, however long the name.
  const std::string_view trimmed = unicode::trimWhitespaceView(name);
  if (trimmed.empty()) return std::nullopt;
  if (unicode::graphemeCountUpTo(trimmed, kMaxNameLength + 1) > kMaxNameLength) {
    return std::nullopt;
  }
  if (!isCompanyHost(host)) return std::nullopt;
  return Company{std::string(trimmed), std::string(host)};
}

std::optional<Company> CompanyLookup::parseEntry(std::string_view body) {
  // Too deep counts as not JSON: a malformed answer.
  const nlohmann::json parsed = parseBoundedJson(body);
  if (parsed.is_discarded()) return std::nullopt;
  const auto entry = Company::fromJson(parsed);
  if (!entry) return std::nullopt;
  return validated(entry->name, entry->host);
}

const std::string& CompanyLookup::lookupBase() {
  static const std::string base = [] {
    const Settings& s = settings();
    std::string url = "https://" + s.serviceDomain;
    if (s.port != 0) url += ":" + std::to_string(s.port);
    return url + "/c/";
  }();
  return base;
}

std::filesystem::path CompanyLookup::defaultCacheFile() {
  const std::filesystem::path data = fs::dataHome();
  // Without a home folder nothing is cached: an empty path reads as absent and never writes.
  if (data.empty()) return {};
  return data / "Holmvik" / "CompanyLookup" / "answers.json";
}

}  // namespace holmvik
