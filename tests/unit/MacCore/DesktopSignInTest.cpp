/*
 * Follows a desktop sign-in through its pure steps: the start URL with its PKCE challenge, the
 * callback that yields a code or a refusal, the request that redeems the code, and the cookies or
 * the refusal reason read from the answer. Inputs are strings and responses built by hand, and
 * results are compared as whole values, so item order, header order and JSON key order are pinned
 * too. Input that cannot be understood gives the refusal "failed", no cookie or an empty list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "MacCore/DesktopSignIn.h"
#include "MacCore/Url.h"

namespace signin = holmvik::DesktopSignIn;
using holmvik::Cookie;
using holmvik::HttpResponse;
using holmvik::PKCE;
using holmvik::Url;
using signin::Code;
using signin::Refused;

namespace {

// The example verifier of RFC 7636, whose S256 challenge is known and can stand as fixed text in
// the expected URL.
const PKCE kPair("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");

std::string upper(std::string s) {
  // The parameter is unsigned char because std::toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

}  // namespace

TEST(DesktopSignIn, StartUrlCarriesItemsInOrder) {
  const std::string url = signin::startURL("https://acme.holmvik.com", kPair, "ID-1", std::nullopt);
  EXPECT_EQ(url,
            "https://acme.holmvik.com/api/mobile/v1/auth/start?client=desktop"
            "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
            "&code_challenge_method=S256&device_id=ID-1");
  // An empty device name is treated like none: no device_name item is added.
  EXPECT_EQ(signin::startURL("https://acme.holmvik.com", kPair, "ID-1", std::string()), url);
  // A base with a path keeps it; a query of the base is replaced.
  EXPECT_EQ(signin::startURL("https://h/x/?old=1", kPair, "i", std::nullopt)
                .substr(0, std::string_view("https://h/x/api/mobile/v1/auth/start?client=").size()),
            "https://h/x/api/mobile/v1/auth/start?client=");
}

TEST(DesktopSignIn, StartUrlCutsAndEncodesTheDeviceName) {
  // Parses the URL back, so that the checks see the decoded name. Five items are the four fixed
  // ones plus device_name, which has to come last.
  const auto deviceName = [](const std::string& name) {
    const auto url = Url::parse(signin::startURL("https://h", kPair, "i", name));
    const auto items = url->queryItems();
    EXPECT_EQ(items.size(), 5u);
    EXPECT_EQ(items.back().first, "device_name");
    return items.back().second.value_or("<none>");
  };
  // An unencoded "&" would split the name and raise the item count above five; an unencoded "=" or
  // space would be no less part of what must survive the round trip.
  EXPECT_EQ(deviceName("J\xc3\xbcrgen's Mac & Co=1"), "J\xc3\xbcrgen's Mac & Co=1");
  EXPECT_EQ(deviceName(std::string(81, 'x')), std::string(80, 'x'));
  // 81 family emoji (one character each, several scalars) keep 80 whole ones.
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
  // One family is 18 bytes, so the expected result is 80 * 18 = 1440 bytes, with no sequence cut
  // in the middle.
  std::string many;
  for (int i = 0; i < 81; ++i) many += family;
  EXPECT_EQ(deviceName(many), many.substr(0, 80 * family.size()));
}

TEST(DesktopSignIn, CallbackOutcome) {
  const std::string& scheme = signin::callbackScheme();
  const std::string ok = scheme + "://auth-done";
  // Scheme and host match in any letter case, item names only exactly ("Code" is not "code"). The
  // first item of a name decides: "error=&error=expired&code=abc" has an empty first error, which
  // counts as none, so the code wins, while "code=&code=abc" has an empty first code and fails. A
  // non-empty error beats a code whichever comes first. "+" stays a plus sign and is not read as a
  // space.
  const struct {
    std::string url;
    signin::Outcome outcome;
  } cases[] = {
      {ok + "?code=abc", Code{"abc"}},
      {upper(scheme) + "://AUTH-Done?code=abc", Code{"abc"}},
      {ok + "/any/path?state=1&code=a%2Bb+c&code=second#frag", Code{"a+b+c"}},
      {ok + "?error=wrong_account&code=abc", Refused{"wrong_account"}},
      {ok + "?code=abc&error=expired", Refused{"expired"}},
      {ok + "?error=&code=abc", Code{"abc"}},
      {ok + "?error&code=abc", Code{"abc"}},
      {ok + "?error=&error=expired&code=abc", Code{"abc"}},
      {ok + "?code=", Refused{"failed"}},
      {ok + "?code=&code=abc", Refused{"failed"}},
      {ok + "?Code=abc", Refused{"failed"}},
      // Values that do not decode to text count as absent.
      {ok + "?code=%FF", Refused{"failed"}},
      {ok + "?error=%C3&code=abc", Code{"abc"}},
      {ok + "?code=%C3%BC", Code{"\xc3\xbc"}},
      // A "%" that starts no escape makes no URL: the callback fails whole.
      {ok + "?code=%zz", Refused{"failed"}},
      {ok + "?code=abc%", Refused{"failed"}},
      {ok + "?code=abc%4", Refused{"failed"}},
      {ok + "?state=%g1&code=abc", Refused{"failed"}},
      {ok + "?code=%25zz", Code{"%zz"}},
      {ok, Refused{"failed"}},
      {ok + "?", Refused{"failed"}},
      {"https://auth-done?code=abc", Refused{"failed"}},
      {scheme + "x://auth-done?code=abc", Refused{"failed"}},
      {scheme + "://auth-done.evil?code=abc", Refused{"failed"}},
      {scheme + "://auth%2Ddone?code=abc", Refused{"failed"}},
      {scheme + ":auth-done?code=abc", Refused{"failed"}},
      {"", Refused{"failed"}},
      {"not a url", Refused{"failed"}},
  };
  // The rows have no names, so the URL is printed to tell which one failed.
  for (const auto& c : cases) {
    EXPECT_EQ(signin::outcome(c.url), c.outcome) << c.url;
  }
}

TEST(DesktopSignIn, RedeemRequest) {
  // The quotes inside the code show that the body is escaped as JSON and not pasted together.
  const auto request = signin::redeemRequest("https://acme.holmvik.com", "the \"code\"", "ver",
                                             "ID-1", "Holmvik-Mac/1.0 (1)");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://acme.holmvik.com/api/mobile/v1/auth/desktop-session");
  EXPECT_EQ(request.timeout, std::chrono::seconds(20));
  EXPECT_TRUE(request.reloadIgnoringCache);
  // Cookie handling is off in the request; signin::cookies picks them out of the response and
  // filters them by host.
  EXPECT_FALSE(request.handleCookies);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Compared as a list of pairs, so the order of the headers matters as well as their text.
  EXPECT_EQ(request.headers, (Headers{{"Content-Type", "application/json"},
                                      {"Accept", "application/json"},
                                      {"User-Agent", "Holmvik-Mac/1.0 (1)"}}));
  EXPECT_EQ(request.body, R"({"code":"the \"code\"","code_verifier":"ver","device_id":"ID-1"})");
}

namespace {

// Adds one header entry per cookie. Headers are a list and not a map, so several entries with the
// same name can stand side by side.
HttpResponse withCookies(std::initializer_list<std::string> values) {
  HttpResponse response;
  response.status = 200;
  response.headers.emplace_back("Content-Type", "application/json");
  for (const auto& v : values) response.headers.emplace_back("Set-Cookie", v);
  return response;
}

// The URL the response is taken to come from; its host decides which cookies are kept.
const char* kRedeem = "https://acme.holmvik.com/api/mobile/v1/auth/desktop-session";

std::vector<std::string> names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> out;
  out.reserve(cookies.size());
  for (const auto& c : cookies) out.push_back(c.name);
  return out;
}

}  // namespace

TEST(DesktopSignIn, KeepsOnlyCookiesOfTheRequestHost) {
  // A Domain attribute has to name the request host itself, after a leading dot and letter case
  // are set aside. The parent domain, a subdomain and a foreign one are all dropped, and "broken"
  // has no "=" and makes no cookie.
  auto response = withCookies({
      "host=1; Path=/; Secure; HttpOnly",
      "dotted=2; Domain=.Acme.Holmvik.com",
      "plain=3; Domain=acme.holmvik.com",
      "parent=4; Domain=holmvik.com",
      "sub=5; Domain=x.acme.holmvik.com",
      "other=6; Domain=evil.com",
      "broken",
  });
  // A lower-case header name has to be found too, and its cookie comes last because order is kept.
  response.headers.emplace_back("set-cookie", "lower=7");
  const auto kept = signin::cookies(response, kRedeem);
  EXPECT_EQ(names(kept), (std::vector<std::string>{"host", "dotted", "plain", "lower"}));
  // Stops here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(kept.size(), 4u);
  // A cookie without Domain gets the bare host. One with Domain gets a leading dot whether or not
  // the header wrote it, which keeps the two kinds apart.
  EXPECT_EQ(kept[0].domain, "acme.holmvik.com");
  EXPECT_TRUE(kept[0].secure);
  EXPECT_TRUE(kept[0].httpOnly);
  EXPECT_EQ(kept[1].domain, ".acme.holmvik.com");
  EXPECT_EQ(kept[2].domain, ".acme.holmvik.com");

  // The host is compared without regard to letter case.
  EXPECT_EQ(signin::cookies(response, "https://ACME.holmvik.com/x").size(), 4u);
  EXPECT_TRUE(signin::cookies(withCookies({"a=1"}), "not a url").empty());
}

TEST(DesktopSignIn, ParsesSetCookieAttributes) {
  using Clock = std::chrono::system_clock;
  // The fixed URL supplies what a header leaves out: the domain and the default path.
  const auto parse = [](const std::string& header) {
    return signin::parseSetCookie(header, "https://h.example/api/mobile/v1/auth/desktop-session");
  };
  // Builds the time in UTC, as sys_days carries no time zone; the expected dates are therefore
  // read as GMT even where the header names no zone.
  const auto at = [](int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return Clock::time_point(std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) /
                                                   std::chrono::day(d))) +
           std::chrono::hours(hh) + std::chrono::minutes(mm) + std::chrono::seconds(ss);
  };

  // Spaces around name and value go but the one inside "a b" stays. Attribute names match in any
  // letter case, and a flag counts even when it is given a value, as in "HTTPONLY=yes".
  auto c = parse(" sid = a b ; Path=/app; SameSite=lax; secure; HTTPONLY=yes ");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "sid");
  EXPECT_EQ(c->value, "a b");
  EXPECT_EQ(c->path, "/app");
  EXPECT_EQ(c->domain, "h.example");
  EXPECT_EQ(c->sameSite, Cookie::SameSite::lax);
  EXPECT_TRUE(c->secure);
  EXPECT_TRUE(c->httpOnly);
  // Neither Expires nor Max-Age leaves the expiry unset, which differs from an expiry in the past.
  EXPECT_FALSE(c->expires);

  // Default path: the request path up to its last "/"; a path attribute not starting "/" too.
  EXPECT_EQ(parse("a=1")->path, "/api/mobile/v1/auth");
  EXPECT_EQ(parse("a=1; Path=app")->path, "/api/mobile/v1/auth");
  // A URL without a path has nothing to cut, so the default is "/".
  EXPECT_EQ(signin::parseSetCookie("a=1", "https://h.example")->path, "/");
  EXPECT_EQ(parse("a=")->value, "");
  // An unknown SameSite value is skipped and does not undo the valid one before it.
  EXPECT_EQ(parse("a=1; SameSite=Strict; SameSite=bogus")->sameSite, Cookie::SameSite::strict);
  EXPECT_EQ(parse("a=1; SameSite=None")->sameSite, Cookie::SameSite::none);

  // Day and month may come in either order, and time fields may have one digit. Two-digit years
  // are placed in a century: 94 is 1994, 30 is 2030. Impossible dates, hour 24 and the year 1600
  // leave the expiry unset, and a bad Expires does not undo an earlier good one. A Max-Age of zero
  // or less gives the clock's epoch, so the cookie has already expired, and it beats Expires in
  // either order. "1x" is no number, so there Expires counts.
  const struct {
    const char* header;
    std::optional<Clock::time_point> expires;
  } dates[] = {
      {"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", at(2037, 10, 21, 7, 28, 0)},
      {"a=1; expires=Sun, 06 Nov 1994 08:49:37 GMT", at(1994, 11, 6, 8, 49, 37)},
      {"a=1; Expires=Sunday, 06-Nov-94 08:49:37 GMT", at(1994, 11, 6, 8, 49, 37)},
      {"a=1; Expires=Sun Nov  6 08:49:37 1994", at(1994, 11, 6, 8, 49, 37)},
      {"a=1; Expires=06 Nov 30 8:9:7", at(2030, 11, 6, 8, 9, 7)},
      {"a=1; Expires=Feb 29 2024 00:00:00", at(2024, 2, 29, 0, 0, 0)},
      {"a=1; Expires=Feb 30 2024 00:00:00", std::nullopt},
      {"a=1; Expires=06 Nov 1994 24:00:00", std::nullopt},
      {"a=1; Expires=06 Nov 1600 08:49:37", std::nullopt},
      {"a=1; Expires=tomorrow", std::nullopt},
      {"a=1; Expires=06 Nov 1994 08:49:37; Expires=bad", at(1994, 11, 6, 8, 49, 37)},
      {"a=1; Max-Age=-1", Clock::time_point()},
      {"a=1; Max-Age=0", Clock::time_point()},
      {"a=1; Expires=06 Nov 2037 08:49:37; Max-Age=0", Clock::time_point()},
      {"a=1; Max-Age=0; Expires=06 Nov 2037 08:49:37", Clock::time_point()},
      {"a=1; Max-Age=1x; Expires=06 Nov 2037 08:49:37", at(2037, 11, 6, 8, 49, 37)},
  };
  for (const auto& d : dates) {
    const auto cookie = parse(d.header);
    ASSERT_TRUE(cookie) << d.header;
    EXPECT_EQ(cookie->expires, d.expires) << d.header;
  }

  // Max-Age counts from now and wins over Expires; huge values do not overflow.
  const auto before = Clock::now();
  // The expiry is taken from a clock reading between before and the later now(), so it has to fall
  // in that window; one second of slack on each side allows for rounding.
  const auto aged = parse("a=1; Expires=06 Nov 1994 08:49:37 GMT; Max-Age=3600");
  ASSERT_TRUE(aged && aged->expires);
  EXPECT_GE(*aged->expires, before + std::chrono::seconds(3599));
  EXPECT_LE(*aged->expires, Clock::now() + std::chrono::seconds(3601));
  // 26 digits do not fit in 64 bits, so the value has to be capped; a wrapped one could land in
  // the past.
  const auto huge = parse("a=1; Max-Age=99999999999999999999999999");
  ASSERT_TRUE(huge && huge->expires);
  EXPECT_GT(*huge->expires, before);
  // A system clock that counts 64-bit nanoseconds ends in 2262, so year 9999 may not be
  // representable. The check asks only for a time after 2200.
  const auto far = parse("a=1; Expires=01 Jan 9999 00:00:00");
  ASSERT_TRUE(far && far->expires);
  EXPECT_GT(*far->expires, at(2200, 1, 1, 0, 0, 0));

  // No cookie comes from a header without "=", with an empty name after trimming, or with a
  // control character anywhere, even in an attribute.
  for (const char* bad : {"", "novalue", "=v", " =v", "a=1\x01", "a\n=1", "a=1; Path=/\x7f"}) {
    EXPECT_FALSE(parse(bad)) << bad;
  }
}

TEST(DesktopSignIn, RefusalReason) {
  // "reason" is looked at before "error". Null counts as absent and falls through to "error", but
  // an empty string is a value and is returned as it is. A reason of another type gives "failed"
  // even beside a usable error. A body that is not one complete, valid UTF-8 JSON object gives
  // "failed" too.
  const struct {
    const char* body;
    const char* reason;
  } cases[] = {
      {R"({"reason":"code_unknown","error":"invalid_grant"})", "code_unknown"},
      {R"({"error":"expired"})", "expired"},
      {R"({"reason":"","error":"expired"})", ""},
      {R"({"reason":null,"error":"expired"})", "expired"},
      {R"({"error":"expired","extra":[1,2]})", "expired"},
      {R"({"reason":5,"error":"expired"})", "failed"},
      {R"({"error":{"code":1}})", "failed"},
      {R"({})", "failed"},
      {R"({"error":null})", "failed"},
      {R"(["expired"])", "failed"},
      {R"("expired")", "failed"},
      {"<html><body>Bad gateway</body></html>", "failed"},
      {"", "failed"},
      {"{\"error\":\"\xff\"}", "failed"},
      {R"({"error":"expired"} trailing)", "failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signin::refusalReason(c.body), c.reason) << c.body;
  }
}
