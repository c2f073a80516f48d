/*
 * Checks Url::parse and its accessors, then the free functions that encode, decode and extend URL
 * text. Parsing keeps the original text and hands out raw parts, with decoding offered separately
 * for the path and the query items. Absent and empty parts are told apart with optionals
 * throughout, so the tables spell out both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MacCore/Url.h"

using holmvik::Url;

TEST(Url, Parts) {
  const std::optional<std::string> none;
  const struct {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    const char* rawPath;
    std::optional<std::string> rawQuery;
    const char* decodedPath;
    int effectivePort;
  } cases[] = {
      {"https://acme.holmvik.com", "https", "acme.holmvik.com", {}, "", none, "", 443},
      {"HTTPS://Acme.Holmvik.COM:443/a%20b/?x=1#f", "https", "Acme.Holmvik.COM", 443, "/a%20b/",
       "x=1", "/a b", 443},
      {"http://u:p@host:8080/login/", "http", "host", 8080, "/login/", none, "/login", 8080},
      {"http://host", "http", "host", {}, "", none, "", 80},
      {"https://host/", "https", "host", {}, "/", none, "/", 443},
      {"https://host?", "https", "host", {}, "", "", "", 443},
      // The host is read as written, not decoded.
      {"https://ex%41mple.com/x", "https", "ex%41mple.com", {}, "/x", none, "/x", 443},
      {"https://[::1]:8443/p", "https", "[::1]", 8443, "/p", none, "/p", 8443},
      {"https://host/a/../login", "https", "host", {}, "/a/../login", none, "/a/../login", 443},
      {"com.holmvik.desktop://AUTH-DONE?code=1",
       "com.holmvik.desktop",
       "AUTH-DONE",
       {},
       "",
       "code=1",
       "",
       443},
      {"file:///etc/passwd", "file", none, {}, "/etc/passwd", none, "/etc/passwd", 443},
      // No authority: read by the generic syntax alone.
      {"mailto:a@b.com?subject=hi", "mailto", none, {}, "a@b.com", "subject=hi", "a@b.com", 443},
      {"about:blank", "about", none, {}, "blank", none, "blank", 443},
      {"DATA:text/plain,hi", "data", none, {}, "text/plain,hi", none, "text/plain,hi", 443},
      {"blob:https://host/uuid",
       "blob",
       none,
       {},
       "https://host/uuid",
       none,
       "https://host/uuid",
       443},
      {"tel:+4912345", "tel", none, {}, "+4912345", none, "+4912345", 443},
      {"https:/host/login", "https", none, {}, "/host/login", none, "/host/login", 443},
  };
  // The scheme comes back in lower case, but the host keeps its case. The decoded path loses a
  // trailing slash unless it is the whole path: /a%20b/ gives "/a b", while / stays /. Without a
  // written port, http gives 80 and the other schemes here give 443, even those with no host.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    // The accessors below dereference the optional, so a failed parse must leave the test here.
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->text(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->rawPath(), c.rawPath);
    EXPECT_EQ(url->rawQuery(), c.rawQuery);
    EXPECT_EQ(url->decodedPath(), c.decodedPath);
    EXPECT_EQ(url->effectivePort(), c.effectivePort);
  }
}

TEST(Url, RejectsTextsThatAreNotAbsoluteUrls) {
  for (const char* text : {"", "/login", "//host/x", "host/x", "1http://x", " https://x/",
                           "https://ex ample.com/", "https://x:99999/", "x://", "https://a%2Fb/",
                           "https://evil.com\\@acme.holmvik.com/", ":foo"}) {
    EXPECT_FALSE(Url::parse(text).has_value()) << text;
  }
}

// Pairs are split at the first equals sign, so d=x=y has the value x=y. A name without the sign
// has no value, whereas c= has an empty one. Repeated names stay in order.
TEST(Url, QueryItems) {
  using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;
  const struct {
    const char* text;
    Items items;
  } cases[] = {
      {"s://h", {}},
      {"s://h?", {}},
      {"s://h?a=1&b&c=&d=x=y", {{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"d", "x=y"}}},
      {"s://h?code=a%2Bb+c%20d&%65rror=%zz", {{"code", "a+b+c d"}, {"error", "%zz"}}},
      {"s://h?a=1&a=2#x=3", {{"a", "1"}, {"a", "2"}}},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    // A plus sign stays a plus sign and is not turned into a space, and a malformed escape such as
    // %zz is passed through.
    EXPECT_EQ(url->queryItems(), c.items) << c.text;
  }
}

TEST(Url, PercentEncodingKeepsOnlyUnreserved) {
  EXPECT_EQ(holmvik::percentEncodeQueryComponent("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(holmvik::percentEncodeQueryComponent("a b&c=d+e/f?g#h%"),
            "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25");
  EXPECT_EQ(holmvik::percentEncodeQueryComponent("J\xc3\xbcrgen's Mac"), "J%C3%BCrgen%27s%20Mac");
  EXPECT_EQ(holmvik::percentEncodeQueryComponent(""), "");

  EXPECT_EQ(holmvik::percentDecode("J%C3%BCrgen%27s%20Mac+x"), "J\xc3\xbcrgen's Mac+x");
  // An escape that is malformed or cut short at the end is left as written, so decoding has no
  // failure result.
  EXPECT_EQ(holmvik::percentDecode("%zz%4%"), "%zz%4%");
  // The length is given because a plain literal would end at the zero byte and compare as an empty
  // string.
  EXPECT_EQ(holmvik::percentDecode("%00"), std::string(1, '\0'));
  const std::string all = "any text \xe2\x80\xae with \"quotes\" & = ? / %";
  // The round trip holds because the percent sign itself is encoded; left bare, it could join the
  // characters after it into a new escape.
  EXPECT_EQ(holmvik::percentDecode(holmvik::percentEncodeQueryComponent(all)), all);
}

TEST(Url, AppendingAPathSegment) {
  const std::optional<std::string> none;
  const struct {
    const char* base;
    const char* segment;
    std::optional<std::string> url;
  } cases[] = {
      {"https://holmvik.com/c/", "k.json", "https://holmvik.com/c/k.json"},
      {"https://holmvik.com/c", "k.json", "https://holmvik.com/c/k.json"},
      {"https://holmvik.com", "k.json", "https://holmvik.com/k.json"},
      {"https://holmvik.localhost:8443/c/?x=1#top", "k.json",
       "https://holmvik.localhost:8443/c/k.json"},
      // The segment stays one segment: no folder, query or fragment of its own.
      {"https://holmvik.com/c/", "../a/b?c#d", "https://holmvik.com/c/..%2fa%2fb%3fc%23d"},
      {"https://holmvik.com/c/", "..", none},
      {"https://holmvik.com/c/", "", none},
      {"holmvik.com/c/", "k.json", none},
      {"https://holmvik.com/c d/", "k.json", none},
      {"", "k.json", none},
  };
  // The base's query and fragment are dropped and a missing slash is put in. A segment of just two
  // dots is refused since it would climb a folder, but ../a/b passes: once its slashes are escaped
  // it is an ordinary name. A base that does not parse as an absolute URL gives no result.
  for (const auto& c : cases) {
    EXPECT_EQ(holmvik::urlAppendingPathSegment(c.base, c.segment), c.url) << c.base;
  }
}
