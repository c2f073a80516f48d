/*
 * Checks the steps between a typed e-mail address and a company. domain() takes the domain out of
 * the text, lookupKey() turns a domain into a fixed-length key, and parseEntry() and validated()
 * decide whether an answer names a usable company on a host that isCompanyHost() accepts. Most
 * tests are tables of input and expected result, and one compares the host scanner with a regular
 * expression over a large set of short texts. Hosts are built from the configured service domain,
 * so the tables hold whatever that domain is.
 */
#include <gtest/gtest.h>
#include <regex.h>

#include "MacCore/CompanyLookup.h"
#include "MacCore/FileSystem.h"
#include "MacCore/Settings.h"

using holmvik::Company;
using holmvik::CompanyLookup;

namespace {

const std::string& serviceDomain() {
  return holmvik::settings().serviceDomain;
}
// Puts labels in front of the service domain with a dot between, so host("eu.acme") has two labels
// before it. Nothing is checked, which lets the tables build malformed hosts as well.
std::string host(const std::string& labels) {
  return labels + "." + serviceDomain();
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The host-name rule as a POSIX extended regular expression, anchored to match
// the whole text, to check the scanner against.
class HostPattern {
 public:
  HostPattern() {
    // The last group must occur at least once, so a single label such as "a" does not match and
    // "a.b" does. A hyphen may stand inside a label but not at either end.
    ok_ = ::regcomp(&re_, "^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$",
                    REG_EXTENDED | REG_NOSUB) == 0;
  }
  ~HostPattern() {
    // regfree may only be given a pattern that regcomp compiled.
    if (ok_) ::regfree(&re_);
  }
  // regex_t owns memory that the destructor frees, so a copy would free it twice.
  HostPattern(const HostPattern&) = delete;
  HostPattern& operator=(const HostPattern&) = delete;
  bool ok() const { return ok_; }
  bool matches(const std::string& text) const {
    return ::regexec(&re_, text.c_str(), 0, nullptr, 0) == 0;
  }

 private:
  regex_t re_{};
  bool ok_ = false;
};

}  // namespace

TEST(LookupChecks, DomainOfTypedText) {
  struct Case {
    const char* typed;
    std::optional<std::string> domain;
  } cases[] = {
      {"anna@acme.example", "acme.example"},
      {"  Anna@ACME.Example\n", "acme.example"},
      {"\u00a0anna@acme.example\u2003", "acme.example"},
      {"a@b@acme.example", "acme.example"},
      {"@x@acme.example", "acme.example"},
      {"a@eu.acme-1.example", "eu.acme-1.example"},
      {"a@x.y", "x.y"},
      {"@acme.example", std::nullopt},
      {"anna.acme.example", std::nullopt},
      {"", std::nullopt},
      {"anna@", std::nullopt},
      {"anna@acme", std::nullopt},
      {"anna@acme_co.example", std::nullopt},
      {"anna@acme .example", std::nullopt},
      {"anna@acme.example.", std::nullopt},
      {"anna@.acme.example", std::nullopt},
      {"anna@acme..example", std::nullopt},
      {"anna@-acme.example", std::nullopt},
      {"anna@acme-.example", std::nullopt},
      {"anna@b\u00fccher.example", std::nullopt},
      {"anna@acme.example@", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CompanyLookup::domain(c.typed), c.domain) << c.typed;
}

TEST(LookupChecks, DomainRefusesLongInputWithoutTrouble) {
  // Length alone is no reason to refuse: 200000 times "a-" is 400000 characters, and "a.b" makes
  // 400003. The next two inputs fail only at their very end, where a scanner that backtracks or
  // recurses would run into trouble.
  EXPECT_EQ(CompanyLookup::domain("a@" + repeat("a-", 200000) + "a.b").value().size(), 400003u);
  EXPECT_EQ(CompanyLookup::domain("a@" + repeat("a.", 200000)), std::nullopt);
  EXPECT_EQ(CompanyLookup::domain("a@" + repeat("a", 200000) + "-"), std::nullopt);
}

TEST(LookupChecks, HostScannerAgreesWithThePattern) {
  // Every text of up to six characters over an alphabet that exercises each rule.
  const std::string alphabet = "a0-.A_";
  std::vector<std::string> texts{""};
  std::size_t begin = 0;
  for (int length = 1; length <= 6; ++length) {
    const std::size_t end = texts.size();
    // Each round extends just the texts of the previous length, which lie between begin and end.
    // Six characters over six lengths give 6 + 36 + ... + 46656 texts, 55987 with the empty one.
    for (std::size_t i = begin; i < end; ++i) {
      // Indexing is needed because push_back may move the vector's storage, which would leave
      // iterators and references into it dangling.
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  const HostPattern pattern;
  ASSERT_TRUE(pattern.ok());
  int mismatches = 0;
  for (const std::string& text : texts) {
    const bool scanned = CompanyLookup::domain("x@" + text).has_value();
    // domain() lower-cases first, so compare with the pattern on the lower-cased text.
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // At most nine mismatches are printed, but all are counted, since the increment runs before
    // the comparison with 10.
    if (scanned != pattern.matches(lower) && ++mismatches < 10) ADD_FAILURE() << text;
  }
  EXPECT_EQ(mismatches, 0);
}

// The key ignores ASCII case and is always 32 lower-case hex digits in these cases, even for an
// empty or non-ASCII domain. The fixed values pin the derivation, because a changed key would no
// longer find entries stored under the old one.
TEST(LookupChecks, LookupKey) {
  EXPECT_EQ(CompanyLookup::lookupKey("acme.example"), "bf29de1c5ef1cf37550fb24f43497c4c");
  EXPECT_EQ(CompanyLookup::lookupKey("ACME.Example"), "bf29de1c5ef1cf37550fb24f43497c4c");
  EXPECT_EQ(CompanyLookup::lookupKey(""), "2ddef34d302e1af784ece28249691aa1");
  for (const char* domain : {"a.b", "acme.example", "x.y.z", "b\u00fccher.example"}) {
    const std::string key = CompanyLookup::lookupKey(domain);
    EXPECT_EQ(key.size(), 32u) << domain;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << domain;
  }
  EXPECT_NE(CompanyLookup::lookupKey("acme.example"), CompanyLookup::lookupKey("acme.exampl"));
}

// A company host is the service domain with at least one label in front, already in its final
// form. Nothing is trimmed or lower-cased here, unlike in domain(), so "Acme" and " acme" are
// refused.
TEST(LookupChecks, IsCompanyHost) {
  struct Case {
    std::string host;
    bool ok;
  } cases[] = {
      {host("acme"), true},
      {host("eu.acme"), true},
      {host("a"), true},
      {host("acme-1"), true},
      {serviceDomain(), false},
      {"." + serviceDomain(), false},
      {host("Acme"), false},
      {"acme" + serviceDomain(), false},
      {host("acme") + ".", false},
      {host("acme_1"), false},
      {host("-acme"), false},
      {host("acme."), false},
      {host(" acme"), false},
      {"acme.example.org", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CompanyLookup::isCompanyHost(c.host), c.ok) << c.host;
}

TEST(LookupChecks, Validated) {
  const std::string good = host("acme");
  // Seven hex-escaped code points would be miscounted by bytes: the emoji is five code points and
  // 18 bytes, but one character to a reader.
  const std::string emoji = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one family emoji
  // The name is trimmed first and then limited to 120 visible characters, so 120 letters between
  // two spaces still pass. An "e" with a combining accent counts once, and spaces inside the name
  // stay as they are. The host must match exactly.
  struct Case {
    std::string name;
    std::string host;
    std::optional<Company> expected;
  } cases[] = {
      {"  Acme GmbH \n", good, Company{"Acme GmbH", good}},
      {"\u00a0Caf\u00e9 \"Les  Amis\"\u3000", good, Company{"Caf\u00e9 \"Les  Amis\"", good}},
      {"\u0634\u0631\u0643\u0629", good, Company{"\u0634\u0631\u0643\u0629", good}},
      {std::string(120, 'n'), good, Company{std::string(120, 'n'), good}},
      {" " + std::string(120, 'n') + " ", good, Company{std::string(120, 'n'), good}},
      {std::string(121, 'n'), good, std::nullopt},
      {repeat(emoji, 120), good, Company{repeat(emoji, 120), good}},
      {repeat(emoji, 121), good, std::nullopt},
      {repeat("e\u0301", 120), good, Company{repeat("e\u0301", 120), good}},
      {"   ", good, std::nullopt},
      {"", good, std::nullopt},
      {"Acme", "acme.example.org", std::nullopt},
      {"Acme", " " + good, std::nullopt},
      {"Acme", host("ACME"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompanyLookup::validated(c.name, c.host), c.expected) << c.name << " / " << c.host;
  }
}

TEST(LookupChecks, ParseEntry) {
  const std::string good = host("acme");
  // The body must be a complete JSON object with text for both name and host; further members are
  // ignored. Invalid UTF-8, a missing closing brace and 100000 nested brackets must all end in an
  // empty result and not in an exception or an exhausted stack.
  struct Case {
    std::string body;
    std::optional<Company> expected;
  } cases[] = {
      {R"({"name":" Acme ","host":")" + good + "\"}", Company{"Acme", good}},
      {R"({"id":7,"name":"Acme","host":")" + good + R"(","extra":[1]})", Company{"Acme", good}},
      {R"({"name":7,"host":")" + good + "\"}", std::nullopt},
      {R"({"host":")" + good + "\"}", std::nullopt},
      {R"({"name":"Acme","host":null})", std::nullopt},
      {R"({"name":"   ","host":")" + good + "\"}", std::nullopt},
      {R"({"name":"Acme","host":"acme.example.org"})", std::nullopt},
      {R"(["Acme",")" + good + "\"]", std::nullopt},
      {"\"Acme\"", std::nullopt},
      {"", std::nullopt},
      {"{\"name\":\"Ac\xffme\",\"host\":\"" + good + "\"}", std::nullopt},
      {R"({"name":"Acme","host":")" + good + "\"", std::nullopt},
      {repeat("[", 100000), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompanyLookup::parseEntry(c.body), c.expected) << c.body.substr(0, 80);
  }
}

TEST(LookupChecks, AddressesAndCacheFile) {
  // Unit tests run with the production settings: no port.
  EXPECT_EQ(CompanyLookup::lookupBase(), "https://" + serviceDomain() + "/c/");
  EXPECT_EQ(CompanyLookup::defaultCacheFile(),
            holmvik::fs::dataHome() / "Holmvik" / "CompanyLookup" / "answers.json");
}
