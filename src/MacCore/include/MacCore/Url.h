#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace holmvik {

// A parsed absolute URL (libcurl's URL API underneath). Parts are as written,
// except where a getter says otherwise.
class Url {
 public:
  // None when the text is not an absolute URL with a scheme.
  static std::optional<Url> parse(std::string_view text);

  const std::string& text() const { return text_; }
  // Lower-cased scheme.
  const std::string& scheme() const { return scheme_; }
  // Host in its percent-encoded form as written; none when absent or empty.
  const std::optional<std::string>& host() const { return host_; }
  const std::optional<int>& port() const { return port_; }
  // Path as written (percent-encoded), "" when absent.
  const std::string& rawPath() const { return rawPath_; }
  // None when there is no "?".
  const std::optional<std::string>& rawQuery() const { return rawQuery_; }

  // The percent-decoded path without a trailing slash ("/" stays "/"... see
  // WebPolicy for how it is read).
  std::string decodedPath() const;
  // Explicit port, else 80 for http and 443 otherwise.
  int effectivePort() const;
  // Query items in order; values percent-decoded ("+" is not a space). An
  // item without "=" has no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> queryItems() const;

  friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::optional<std::string> host_;
  std::optional<int> port_;
  std::string rawPath_;
  std::optional<std::string> rawQuery_;
};

// `base`, an absolute URL that libcurl accepts, with `segment` appended as one
// more path segment behind a "/", percent-encoded so that it can never add a
// folder or a query; the base's query and fragment are dropped. Built with
// libcurl's URL API. None when the base is not such a URL, or the segment is
// empty, "." or "..".
std::optional<std::string> urlAppendingPathSegment(std::string_view base, std::string_view segment);

// Percent-encodes a query name or value (UTF-8; unreserved characters stay).
std::string percentEncodeQueryComponent(std::string_view text);
std::string percentDecode(std::string_view text);

}  // namespace holmvik
