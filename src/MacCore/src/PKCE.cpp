#include "MacCore/PKCE.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace holmvik {
namespace {

std::string challengeFor(const std::string& verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url(digest.data(), digest.size());
}

}  // namespace

std::string base64url(const unsigned char* data, std::size_t size) {
  std::string out;
  // EVP_EncodeBlock takes an int count; encode in whole 3-byte groups so that pieces join up.
  constexpr std::size_t kChunk = std::size_t{3} << 20;
  std::vector<unsigned char> buffer;
  for (std::size_t at = 0; at < size; at += kChunk) {
    const std::size_t n = std::min(kChunk, size - at);
    buffer.resize(4 * ((n + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(buffer.data(), data + at, static_cast<int>(n));
    for (int i = 0; i < written; ++i) {
      const char c = static_cast<char>(buffer[static_cast<std::size_t>(i)]);
      if (c == '+') {
        out += '-';
      } else if (c == '/') {
        out += '_';
      } else if (c != '=') {
        out += c;
      }
    }
  }
  return out;
}

PKCE::PKCE(std::string verifierText)
    : verifier(std::move(verifierText)), challenge(challengeFor(verifier)) {}

std::optional<PKCE> PKCE::make() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  return PKCE(base64url(bytes.data(), bytes.size()));
}

PKCE::PKCE() {
  auto pair = make();
  // Without 32 secure random bytes there is no pair to give, and a guessable verifier would
  // defeat the proof key: stop rather than go on with a weak one.
  if (!pair) std::abort();
  *this = std::move(*pair);
}

}  // namespace holmvik
