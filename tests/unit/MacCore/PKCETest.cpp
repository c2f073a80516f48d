/*
 * Checks PKCE pairs: a verifier, and a challenge that is its SHA-256 hash in base64url. Pairs are
 * made from a given verifier, where known values can be compared, or from fresh random bytes,
 * where only form and distinctness can. The last tests swap OpenSSL's random source for a failing
 * one. The functions for that are deprecated, so the macro has to come before the OpenSSL header.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <cstdio>
#include <set>
#include <string>

#include "MacCore/PKCE.h"

using holmvik::PKCE;

namespace {

// Padding with = counts as a failure. Empty text passes, so callers check the length as well.
bool isBase64UrlAlphabet(const std::string& s) {
  for (const char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

TEST(PKCE, MatchesRfc7636AppendixB) {
  const PKCE pair("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pair.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pair.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(pair, PKCE("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
}

// The constructor neither checks nor alters a given verifier. Passing an empty string is not the
// same as passing nothing, which would make a random pair.
TEST(PKCE, AnyVerifierIsKeptAndHashed) {
  // SHA-256 of no bytes.
  const PKCE empty{std::string()};
  EXPECT_EQ(empty.verifier, "");
  EXPECT_EQ(empty.challenge, "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU");
  const std::string odd = "not a verifier: \xc3\xa9 +/=";
  EXPECT_EQ(PKCE(odd).verifier, odd);
  EXPECT_EQ(PKCE(odd).challenge.size(), 43u);
  EXPECT_NE(PKCE("a"), PKCE("b"));
}

TEST(PKCE, FreshPairsAreWellFormedAndDistinct) {
  std::set<std::string> verifiers;
  for (int i = 0; i < 50; ++i) {
    const PKCE pair;
    // 32 bytes are 256 bits, and at six bits a character that takes 43 characters without padding.
    EXPECT_EQ(pair.verifier.size(), 43u);
    EXPECT_EQ(pair.challenge.size(), 43u);
    EXPECT_TRUE(isBase64UrlAlphabet(pair.verifier)) << pair.verifier;
    EXPECT_TRUE(isBase64UrlAlphabet(pair.challenge)) << pair.challenge;
    EXPECT_EQ(pair.challenge, PKCE(pair.verifier).challenge);
    verifiers.insert(pair.verifier);
  }
  // The set drops duplicates, so 50 entries mean that no verifier came twice.
  EXPECT_EQ(verifiers.size(), 50u);
}

TEST(PKCE, Base64UrlHasNoPaddingAndUrlAlphabet) {
  // One, two and three bytes give two, three and four characters. The bytes fb ff split into 62,
  // 63 and 60, which are "-", "_" and "8".
  const struct {
    std::string bytes;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"\xfb\xff", "-_8"},
      {"\xff\xff\xfe", "___-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        holmvik::base64url(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
        c.encoded);
  }
}

namespace {

// OpenSSL takes 1 as success, so 0 reports that no bytes were delivered.
int failingBytes(unsigned char*, int) {
  return 0;
}
int failingStatus() {
  return 0;
}

// Replaces the process's random source with one that always fails, for one scope.
struct BrokenRandomSource {
  RAND_METHOD method{};
  // Read while the members are initialized, before the constructor body installs the replacement;
  // afterwards it would return our own method.
  const RAND_METHOD* previous = RAND_get_rand_method();
  BrokenRandomSource() {
    method.bytes = failingBytes;
    method.status = failingStatus;
    RAND_set_rand_method(&method);
  }
  // OpenSSL holds a pointer to the method member, so the old source must be back before this
  // object goes away.
  ~BrokenRandomSource() { RAND_set_rand_method(previous); }
};

}  // namespace

TEST(PKCE, FailingRandomSourceMakesNoPair) {
  {
    BrokenRandomSource broken;
    EXPECT_FALSE(PKCE::make().has_value());
  }
  // Outside the block the real source is in place again, so make() works.
  EXPECT_TRUE(PKCE::make().has_value());
}

TEST(PKCEDeathTest, ConstructorStopsWhenRandomSourceFails) {
  // The threadsafe style runs the statement in a freshly started child process, so the broken
  // source never touches this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A constructor has no empty result to return as make() does, so the process must end. The empty
  // pattern accepts whatever it prints.
  EXPECT_DEATH(
      {
        BrokenRandomSource broken;
        const PKCE pair;
        // Only reached if a pair was made without random bytes.
        std::printf("%s\n", pair.verifier.c_str());
      },
      "");
}
