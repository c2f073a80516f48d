/*
 * Collects response headers line by line, keeping those after the latest status line, so an
 * interim or redirect response leaves none behind. A byte count limits each response; once it is
 * exceeded, the headers are dropped and further lines are refused. lastKept_ records whether a
 * folded line may still extend the last header.
 */
#include "MacCore/ResponseHeaders.h"

namespace holmvik {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// RFC 9110 token characters.
bool isToken(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

bool hasControlBreak(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool ResponseHeaders::addLine(std::string_view line) {
  if (tooLarge_) return false;
  if (line.starts_with("HTTP/")) {
    headers_.clear();
    bytes_ = 0;
    lastKept_ = false;
  }
  // Counted before any parsing, so status lines, line ends and malformed lines use up the limit
  // too.
  bytes_ += line.size();
  if (bytes_ > maxBytes_) {
    tooLarge_ = true;
    headers_.clear();
    return false;
  }
  if (line.starts_with("HTTP/")) return true;

  // The line end, CRLF or a bare LF.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) {
    lastKept_ = false;
    return true;
  }

  if (isBlank(line.front())) {
    const std::string_view more = trimBlanks(line);
    // A continuation of a skipped header is skipped as well; otherwise its text would join the
    // header before it. While lastKept_ is true, headers_ is not empty, which back() below needs.
    if (!lastKept_ || hasControlBreak(more)) {
      lastKept_ = false;
      return true;
    }
    if (!more.empty()) {
      std::string& value = headers_.back().second;
      if (!value.empty()) value += ' ';
      value += more;
    }
    return true;
  }

  lastKept_ = false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  // No blanks between the name and the colon: such a line is malformed.
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trimBlanks(line.substr(colon + 1));
  // Malformed lines are skipped but still return true: false is kept for the size limit.
  if (!isToken(name) || hasControlBreak(value)) return true;
  headers_.emplace_back(std::string(name), std::string(value));
  lastKept_ = true;
  return true;
}

}  // namespace holmvik
