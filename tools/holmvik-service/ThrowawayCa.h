#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace holmvik::sim {

// The files of the service's certificate authority, kept in the service's state
// folder, and of server certificates it signed at this start.
struct ThrowawayCa {
  std::filesystem::path caCert;      // ca.pem: what a client adds to its trusted set
  std::filesystem::path serverCert;  // server.pem
  std::filesystem::path serverKey;   // server-key.pem, readable by the owner only
  // other-host.pem and other-host-key.pem: signed by the same CA, but for
  // kOtherHost only, for a server that must be refused for its name.
  std::filesystem::path otherHostCert;
  std::filesystem::path otherHostKey;
  std::filesystem::path caKey;  // ca-key.pem, readable by the owner only
};

inline constexpr const char* kOtherHost = "elsewhere.example";

// Writes a server key and certificate, valid for localhost, *.localhost,
// `serviceDomain`, *.`serviceDomain`, widgets.localhost and 127.0.0.1, and one
// more for kOtherHost, into `folder` (created 0700 when missing), signed by the
// CA kept there. That CA (ca.pem and ca-key.pem) is used again while it is
// valid for the servers' whole life, so that clients that trust it keep
// trusting a restarted service; it is made afresh when it is missing, broken,
// about to expire, or not private to this user (files 0600 of this user, in a
// folder no one else can write). None on any failure.
std::optional<ThrowawayCa> makeThrowawayCa(const std::filesystem::path& folder,
                                           const std::string& serviceDomain);

}  // namespace holmvik::sim
