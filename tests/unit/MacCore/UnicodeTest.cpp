#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "MacCore/CompanyLookup.h"
#include "MacCore/Unicode.h"

namespace {

namespace unicode = holmvik::unicode;

TEST(Unicode, BoundedCountAndTrimmedViewAgreeWithTheFullOperations) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  for (const std::string& text :
       {std::string(), std::string("abc"), "e\u0301e\u0301" + family, std::string(" \t\n"),
        std::string("\u00a0\u3000 Caf\u00e9 \u2028"), std::string("a\xff b \xe2\x80"),
        std::string("\u0085x\u0085")}) {
    const std::size_t all = unicode::graphemeCount(text);
    for (std::size_t limit : {0u, 1u, 2u, 3u, 100u}) {
      EXPECT_EQ(unicode::graphemeCountUpTo(text, limit), std::min(all, limit)) << text;
    }
    // Equal wherever the full trim keeps the bytes as they are (valid UTF-8 inside).
    if (text.find('\xff') == std::string::npos) {
      EXPECT_EQ(unicode::trimWhitespaceView(text), unicode::trimWhitespace(text)) << text;
      for (std::size_t limit : {0u, 1u, 2u, 3u, 100u}) {
        EXPECT_EQ(unicode::prefixGraphemesView(text, limit), unicode::prefixGraphemes(text, limit))
            << text << " " << limit;
      }
    }
  }
  // Bytes that are not UTF-8 are no white space, at either end.
  EXPECT_EQ(unicode::trimWhitespaceView(" \xe2\x80 x \xff "), "\xe2\x80 x \xff");
}

// A 256 MiB name of which only the first and the last 64 KiB can be read: the
// check of the name must touch nothing in between (a fault would end the test).
TEST(Unicode, ValidatedLooksAtTheEndsOfAHugeNameOnly) {
  constexpr std::size_t kSize = 256u << 20;
  constexpr std::size_t kEnd = 64u << 10;
  void* map = ::mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* bytes = static_cast<char*>(map);
  ASSERT_EQ(::mprotect(bytes, kEnd, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(::mprotect(bytes + kSize - kEnd, kEnd, PROT_READ | PROT_WRITE), 0);
  std::memset(bytes, 'n', kEnd);
  std::memset(bytes + kSize - kEnd, ' ', kEnd);
  bytes[kSize - kEnd] = 'z';  // white space at the end, then a letter before it

  const std::string_view name(bytes, kSize);
  EXPECT_EQ(unicode::graphemeCountUpTo(name, 121), 121u);
  EXPECT_EQ(unicode::trimWhitespaceView(name).size(), kSize - kEnd + 1);
  EXPECT_EQ(holmvik::CompanyLookup::validated(name, "acme.holmvik.com"), std::nullopt);
  ::munmap(map, kSize);
}

}  // namespace
