#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace holmvik {

// The header lines of a response as they come off the wire, one call per line
// (line end included or not). A status line ("HTTP/...") starts the list
// afresh, so after interim answers (100 Continue) only the final response's
// headers remain.
//
// Kept: "Name: value" lines whose name is an HTTP token, with the value
// trimmed of spaces and tabs. A line that starts with a space or tab continues
// the previous header's value (obsolete folding), joined by one space.
// Dropped: lines without a colon or with an empty or non-token name, and
// lines whose value holds a CR, LF or NUL.
class ResponseHeaders {
 public:
  // `maxBytes` caps the bytes of all lines of one response together.
  explicit ResponseHeaders(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // False once the response's lines together pass the cap; nothing more is
  // kept after that and the transfer should stop.
  bool addLine(std::string_view line);

  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  std::vector<std::pair<std::string, std::string>> take() { return std::move(headers_); }
  bool tooLarge() const { return tooLarge_; }

 private:
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  bool tooLarge_ = false;
  bool lastKept_ = false;  // whether the previous line was kept, for continuations
  std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace holmvik
