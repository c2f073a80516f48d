#include "MacCore/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "CFree.h"
#include "MacCore/Ascii.h"

namespace holmvik {
namespace {

using CurlUrlPtr = COwned<CURLU, curl_url_cleanup>;
using CurlString = COwned<char, curl_free>;

// libcurl 8.8 and later report an empty query ("https://host?") as none unless
// asked; older ones report it as empty. Both read as empty here.
#ifdef CURLU_GET_EMPTY
constexpr unsigned int kEmptyQuery = CURLU_GET_EMPTY;
#else
constexpr unsigned int kEmptyQuery = 0;
#endif

std::optional<std::string> getPart(CURLU* u, CURLUPart part, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  CurlString owned(raw);
  return std::string(owned.get());
}

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of a leading RFC 3986 scheme (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )) that
// is followed by ":", or 0.
std::size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The host of an authority exactly as written: without user information and port.
std::optional<std::string> hostAsWritten(std::string_view authority) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    host = close == std::string_view::npos ? host : host.substr(0, close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  const std::size_t schemeEnd = schemeLength(text);
  if (schemeEnd == 0) return std::nullopt;

  Url url;
  url.text_ = std::string(text);
  url.scheme_ = asciiLowercase(text.substr(0, schemeEnd));
  const std::string_view rest = text.substr(schemeEnd + 1);

  if (rest.substr(0, 2) != "//") {
    // No authority (mailto:, about:, data:, blob:, ...): libcurl's URL API only takes
    // hierarchical URLs, so these are read by the generic syntax alone.
    const std::string_view beforeFragment = rest.substr(0, rest.find('#'));
    const auto question = beforeFragment.find('?');
    url.rawPath_ = std::string(beforeFragment.substr(0, question));
    if (question != std::string_view::npos) {
      url.rawQuery_ = std::string(beforeFragment.substr(question + 1));
    }
    return url;
  }

  // A hierarchical URL must be one that libcurl accepts as a whole.
  CurlUrlPtr handle(curl_url());
  if (!handle) return std::nullopt;
  if (url.text_.find('\0') != std::string::npos) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.text_.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
    return std::nullopt;
  }

  // libcurl hands the host back percent-decoded; the host is read as written instead.
  const std::string_view afterSlashes = rest.substr(2);
  const auto authorityEnd = afterSlashes.find_first_of("/?#");
  const std::string_view authority = afterSlashes.substr(0, authorityEnd);
  // Web engines end the authority at a backslash as well, libcurl does not: such a URL would
  // name two different hosts, so it is not read at all.
  if (authority.find('\\') != std::string_view::npos) return std::nullopt;
  url.host_ = hostAsWritten(authority);

  if (const auto port = getPart(handle.get(), CURLUPART_PORT)) {
    // libcurl has checked it: at most five digits, no more than 65535.
    int value = 0;
    for (char c : *port) {
      if (!isDigit(c) || value > 65535) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    url.port_ = value;
  }
  // libcurl always reports a path of at least "/"; a URL written without one has "".
  const bool pathWritten =
      authorityEnd != std::string_view::npos && afterSlashes[authorityEnd] == '/';
  if (pathWritten) url.rawPath_ = getPart(handle.get(), CURLUPART_PATH).value_or("");
  url.rawQuery_ = getPart(handle.get(), CURLUPART_QUERY, kEmptyQuery);
  return url;
}

std::string Url::decodedPath() const {
  std::string path = percentDecode(rawPath_);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int Url::effectivePort() const {
  if (port_) return *port_;
  return scheme_ == "http" ? 80 : 443;
}

std::vector<std::pair<std::string, std::optional<std::string>>> Url::queryItems() const {
  std::vector<std::pair<std::string, std::optional<std::string>>> items;
  if (!rawQuery_ || rawQuery_->empty()) return items;
  std::string_view rest = *rawQuery_;
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view item = rest.substr(0, amp);
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      items.emplace_back(percentDecode(item), std::nullopt);
    } else {
      items.emplace_back(percentDecode(item.substr(0, eq)), percentDecode(item.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return items;
}

std::optional<std::string> urlAppendingPathSegment(std::string_view base,
                                                   std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
  const std::string baseText(base);
  if (baseText.find('\0') != std::string::npos) return std::nullopt;
  CurlUrlPtr handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string path = getPart(handle.get(), CURLUPART_PATH).value_or("/");
  if (path.empty() || path.back() != '/') path += '/';
  path += percentEncodeQueryComponent(segment);
  if (curl_url_set(handle.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return getPart(handle.get(), CURLUPART_URL);
}

std::string percentEncodeQueryComponent(std::string_view text) {
  // curl_easy_escape keeps exactly the RFC 3986 unreserved characters. It takes an int
  // length, so very long texts go through in pieces (escaping is byte by byte).
  constexpr std::size_t kChunk = 1 << 20;
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += kChunk) {
    const std::string_view piece = text.substr(at, kChunk);
    CurlString escaped(curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size())));
    if (!escaped) return {};
    out += escaped.get();
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  // Decoded here rather than by curl_easy_unescape, whose int length would cap the input.
  // Invalid escapes ("%zz", a lone "%") are kept as written.
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex(text[i + 1]);
      const int lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace holmvik
