// Reading one Set-Cookie header value (RFC 6265, sections 5.1 and 5.2).

#include <chrono>
#include <cstdint>
#include <limits>

#include "MacCore/Ascii.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/Unicode.h"
#include "MacCore/Url.h"

namespace holmvik::DesktopSignIn {
namespace {

using Clock = std::chrono::system_clock;

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Removes leading and trailing spaces and horizontal tabs.
std::string_view trimWsp(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // Text of nothing but blanks gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A point in time from seconds since the epoch, held inside the clock's range.
Clock::time_point fromUnixSeconds(std::int64_t count) {
  using Seconds = std::chrono::seconds;
  // The limits are rounded inwards to whole seconds, because the clock may tick finer than a
  // second and a limit rounded outwards would overflow when converted back.
  const auto maxSeconds = std::chrono::floor<Seconds>(Clock::time_point::max()).time_since_epoch();
  const auto minSeconds = std::chrono::ceil<Seconds>(Clock::time_point::min()).time_since_epoch();
  if (count >= maxSeconds.count()) return Clock::time_point(maxSeconds);
  if (count <= minSeconds.count()) return Clock::time_point(minSeconds);
  return Clock::time_point(Seconds(count));
}

// The count of leading ASCII digits and their value (saturating).
std::pair<std::size_t, std::int64_t> leadingDigits(std::string_view s) {
  std::size_t n = 0;
  std::int64_t value = 0;
  while (n < s.size() && isDigit(static_cast<unsigned char>(s[n]))) {
    // Past this bound further digits are counted but no longer added, so the value cannot overflow
    // while n stays the true length of the run.
    if (value < std::numeric_limits<std::int64_t>::max() / 10 - 10)
      value = value * 10 + (s[n] - '0');
    ++n;
  }
  return {n, value};
}

// `digits` digits (between min and max) followed by the end or a non-digit.
std::optional<int> numberToken(std::string_view token, std::size_t min, std::size_t max) {
  const auto [n, value] = leadingDigits(token);
  // The whole run of digits must fit: with a maximum of 2, "1994" is refused rather than read as
  // 19, while "06th" gives 6.
  if (n < min || n > max) return std::nullopt;
  return static_cast<int>(value);
}

struct Time {
  int hour, minute, second;
};

// time = 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT ( non-digit *OCTET )
std::optional<Time> timeToken(std::string_view token) {
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const auto [n, value] = leadingDigits(token);
    // "08:49:37" gives 8, 49 and 37. A third digit in a part is refused; whether the hour, minute
    // and second are in range is checked in parseCookieDate().
    if (n < 1 || n > 2) return std::nullopt;
    parts[i] = static_cast<int>(value);
    token.remove_prefix(n);
    if (i < 2) {
      if (token.empty() || token.front() != ':') return std::nullopt;
      token.remove_prefix(1);
    }
  }
  return Time{parts[0], parts[1], parts[2]};
}

std::optional<int> monthToken(std::string_view token) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return std::nullopt;
  for (int i = 0; i < 12; ++i) {
    // Only the first three letters count, so "November" gives 11 just as "nov" does.
    if (asciiEqualsIgnoringCase(token.substr(0, 3), kMonths[i])) return i + 1;
  }
  return std::nullopt;
}

bool isDelimiter(unsigned char c) {
  // Digits, letters and ":" (0x3A) fall between these ranges, which keeps a time such as
  // "08:49:37" together as one token.
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// RFC 6265 section 5.1.1.
std::optional<Clock::time_point> parseCookieDate(std::string_view text) {
  std::optional<Time> time;
  std::optional<int> day, month, year;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;
    // A token goes to the first field that is still empty and that it fits, so the order of these
    // tests matters. In "Sun, 06 Nov 94 08:49:37 GMT", "Sun" and "GMT" fit nothing, "06" becomes
    // the day, and "94" becomes the year only because the day is already taken.
    if (!time && (time = timeToken(token))) continue;
    if (!day && (day = numberToken(token, 1, 2))) continue;
    if (!month && (month = monthToken(token))) continue;
    if (!year && (year = numberToken(token, 2, 4))) continue;
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int y = *year;
  // Two-digit years are placed between 1970 and 2069: 94 becomes 1994 and 37 becomes 2037. A year
  // such as 100 stays as it is and fails the 1601 check below.
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  if (*day < 1 || *day > 31 || y < 1601 || time->hour > 23 || time->minute > 59 ||
      time->second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(y),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // The range check above lets 30 February through; the calendar check refuses it.
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  // The fields are taken as UTC. 06 Nov 1994 08:49:37 is day 9075 after the epoch plus 31777
  // seconds, which makes 784111777.
  return fromUnixSeconds(days * 86400 + std::int64_t{time->hour} * 3600 +
                         std::int64_t{time->minute} * 60 + time->second);
}

// RFC 6265 section 5.1.4.
std::string defaultPath(const std::optional<Url>& url) {
  const std::string path = url ? url->rawPath() : std::string();
  if (path.empty() || path.front() != '/') return "/";
  // Everything from the last slash on is cut: "/a/b" gives "/a", "/a/" also gives "/a", and "/a"
  // gives "/".
  const auto last = path.rfind('/');
  if (last == 0) return "/";
  return path.substr(0, last);
}

// Control characters other than the horizontal tab.
bool hasControlCharacter(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c <= 0x1F && c != 0x09) || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Splits the header at semicolons: the first piece is the name and value, the others are
// attributes, where unknown ones are skipped. Gives nothing when there is no "=", the name is
// empty, or neither a Domain nor the request URL supplies a host.
std::optional<Cookie> parseSetCookie(std::string_view header, std::string_view requestURL) {
  // A cookie carrying control characters is dropped whole (as RFC 6265bis asks): it could not
  // be sent back unchanged.
  if (hasControlCharacter(header)) return std::nullopt;

  const auto semicolon = header.find(';');
  const std::string_view pair = header.substr(0, semicolon);
  // The first "=" divides the pair, so "a=b=c" has the value "b=c".
  const auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = trimWsp(pair.substr(0, eq));
  if (name.empty()) return std::nullopt;

  Cookie cookie;
  cookie.name = std::string(name);
  cookie.value = std::string(trimWsp(pair.substr(eq + 1)));

  const auto url = Url::parse(requestURL);
  std::optional<Clock::time_point> expires;
  std::optional<Clock::time_point> maxAge;
  std::string domain;
  std::optional<std::string> path;
  const auto now = Clock::now();

  std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view av = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);

    const auto avEq = av.find('=');
    const std::string_view attr = trimWsp(av.substr(0, avEq));
    const std::string_view value =
        avEq == std::string_view::npos ? std::string_view() : trimWsp(av.substr(avEq + 1));

    if (asciiEqualsIgnoringCase(attr, "Expires")) {
      // An unreadable date leaves an earlier Expires standing; of several readable ones the last
      // wins.
      if (const auto date = parseCookieDate(value)) expires = date;
    } else if (asciiEqualsIgnoringCase(attr, "Max-Age")) {
      if (value.empty()) continue;
      const bool negative = value.front() == '-';
      const std::string_view digits = negative ? value.substr(1) : value;
      const auto [n, delta] = leadingDigits(digits);
      // The value must be digits throughout, after an optional "-": "5s" and "+5" are ignored,
      // while a lone "-" counts as negative.
      if (n != digits.size() || (n == 0 && !negative)) continue;
      if (negative || delta <= 0) {
        // "The earliest representable time": the epoch, which every cookie store takes.
        maxAge = Clock::time_point();
      } else {
        const auto nowSeconds =
            std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
        // Comparing with the room left before adding keeps the sum from overflowing;
        // fromUnixSeconds() then holds the result inside the clock's range.
        const std::int64_t room = std::numeric_limits<std::int64_t>::max() - nowSeconds;
        maxAge = fromUnixSeconds(delta >= room ? std::numeric_limits<std::int64_t>::max()
                                               : nowSeconds + delta);
      }
    } else if (asciiEqualsIgnoringCase(attr, "Domain")) {
      if (value.empty()) continue;
      std::string_view d = value;
      // ".example.com" and "example.com" mean the same here. A lone "." leaves the domain empty,
      // which is handled below like a missing Domain.
      if (d.front() == '.') d.remove_prefix(1);
      domain = unicode::lowercase(d);
    } else if (asciiEqualsIgnoringCase(attr, "Path")) {
      if (value.empty() || value.front() != '/') {
        path = defaultPath(url);
      } else {
        path = std::string(value);
      }
    } else if (asciiEqualsIgnoringCase(attr, "Secure")) {
      cookie.secure = true;
    } else if (asciiEqualsIgnoringCase(attr, "HttpOnly")) {
      cookie.httpOnly = true;
    } else if (asciiEqualsIgnoringCase(attr, "SameSite")) {
      // A value other than these three leaves sameSite as it was.
      if (asciiEqualsIgnoringCase(value, "None")) {
        cookie.sameSite = Cookie::SameSite::none;
      } else if (asciiEqualsIgnoringCase(value, "Lax")) {
        cookie.sameSite = Cookie::SameSite::lax;
      } else if (asciiEqualsIgnoringCase(value, "Strict")) {
        cookie.sameSite = Cookie::SameSite::strict;
      }
    }
  }

  // Max-Age wins over Expires whichever came first in the header; with neither, expires stays
  // empty.
  cookie.expires = maxAge ? maxAge : expires;
  cookie.path = path ? *path : defaultPath(url);
  if (!domain.empty()) {
    // Stored with its leading "." so that the engine treats it as a domain cookie.
    cookie.domain = "." + domain;
  } else {
    // Without a Domain the cookie belongs to the request's host alone, stored without a leading
    // ".", so a URL that has no host cannot give a cookie.
    if (!url || !url->host() || url->host()->empty()) return std::nullopt;
    cookie.domain = unicode::lowercase(*url->host());
  }
  return cookie;
}

}  // namespace holmvik::DesktopSignIn
