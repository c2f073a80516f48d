/*
 * Feeds raw header lines to ResponseHeaders one at a time and compares the name and value pairs
 * left at the end. A status line begins a new response, which drops the headers gathered before it
 * and restarts the byte count. Passing the cap is final: a later status line does not revive the
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MacCore/ResponseHeaders.h"

namespace holmvik {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Ignores what addLine answers; the cases judge by the pairs kept, in order and with duplicates.
Headers collect(const std::vector<std::string>& lines, std::size_t cap = 1024) {
  ResponseHeaders headers(cap);
  for (const auto& line : lines) headers.addLine(line);
  return headers.headers();
}

TEST(ResponseHeadersTest, KeepsWellFormedLinesOfTheFinalResponse) {
  // The text with a NUL passes its length, 8, because construction from a plain literal would stop
  // at the NUL and leave a well-formed "B: x". The empty-value case has no status line, so headers
  // are taken without one.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    Headers kept;
  } cases[] = {
      {"plain",
       {"HTTP/1.1 200 OK\r\n", "Content-Type:  text/plain \r\n", "Set-Cookie: a=1\r\n",
        "Set-Cookie: b=2\n", "\r\n"},
       {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}},
      {"interim answer forgotten",
       {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "\r\n", "HTTP/1.1 401 No\r\n",
        "X-Late: 2\r\n", "\r\n"},
       {{"X-Late", "2"}}},
      {"folded value joined",
       {"HTTP/1.1 200 OK\r\n", "X-Long: one\r\n", " \t two \r\n", "\tthree\r\n"},
       {{"X-Long", "one two three"}}},
      {"empty value kept", {"X-Empty:\r\n"}, {{"X-Empty", ""}}},
      {"malformed names dropped",
       {"No colon here\r\n", ": nameless\r\n", "Spaced Name: x\r\n", "Before : x\r\n",
        "Bad\x01Name: x\r\n", "Ok: y\r\n"},
       {{"Ok", "y"}}},
      {"control breaks in values dropped",
       {std::string("A: x\ry\r\n"), std::string("B: x\0y\r\n", 8), "C: z\r\n"},
       {{"C", "z"}}},
      {"continuation of a dropped line dropped", {"Bad Name: x\r\n", " more\r\n"}, {}},
      {"continuation after the blank line dropped",
       {"A: 1\r\n", "\r\n", " more\r\n"},
       {{"A", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(collect(c.lines), c.kept);
  }
}

TEST(ResponseHeadersTest, TheCapCountsEveryLineOfOneResponse) {
  ResponseHeaders headers(40);
  EXPECT_TRUE(headers.addLine("HTTP/1.1 100 Continue\r\n"));  // 23 bytes
  EXPECT_TRUE(headers.addLine("\r\n"));
  // A new response starts the count again.
  EXPECT_TRUE(headers.addLine("HTTP/1.1 200 OK\r\n"));       // 17
  EXPECT_TRUE(headers.addLine("A: 12345678901234567\r\n"));  // 22: 39 in all
  EXPECT_FALSE(headers.tooLarge());
  // Two more bytes make 41, over the cap of 40. The headers already gathered are given up too, so
  // a caller gets no partial set.
  EXPECT_FALSE(headers.addLine("\r\n"));
  EXPECT_TRUE(headers.tooLarge());
  EXPECT_TRUE(headers.headers().empty());
  EXPECT_FALSE(headers.addLine("HTTP/1.1 200 OK\r\n"));  // nothing more once past the cap
}

}  // namespace
}  // namespace holmvik
