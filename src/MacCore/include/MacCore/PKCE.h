#pragma once

#include <optional>
#include <string>

namespace holmvik {

// The proof-key pair of one sign-in attempt (RFC 7636, S256).
struct PKCE {
  std::string verifier;
  std::string challenge;

  // A new pair from 32 bytes of the system's secure random source. If the
  // source fails, no pair is made from a partial or zeroed buffer: the
  // process aborts (fail closed). See make() for a recoverable form.
  PKCE();
  // The pair for a given verifier (any text).
  explicit PKCE(std::string verifierText);
  // A new pair, or none if the secure random source failed.
  static std::optional<PKCE> make();

  friend bool operator==(const PKCE&, const PKCE&) = default;
};

// base64url without padding (RFC 4648, section 5).
std::string base64url(const unsigned char* data, std::size_t size);

}  // namespace holmvik
