#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace holmvik::sim {

// The files of a certificate authority made for one run, and of a server
// certificate it signed.
struct ThrowawayCa {
  std::filesystem::path caCert;      // ca.pem: what a client adds to its trusted set
  std::filesystem::path serverCert;  // server.pem
  std::filesystem::path serverKey;   // server-key.pem, readable by the owner only
  // other-host.pem and other-host-key.pem: signed by the same CA, but for
  // kOtherHost only, for a server that must be refused for its name.
  std::filesystem::path otherHostCert;
  std::filesystem::path otherHostKey;
};

inline constexpr const char* kOtherHost = "elsewhere.example";

// Makes a fresh CA key and certificate and a server key and certificate signed
// by it, valid for localhost, *.localhost, `serviceDomain`, *.`serviceDomain`,
// widgets.localhost and 127.0.0.1, and one more for kOtherHost, and writes them
// into `folder` (created when missing). None on any failure.
std::optional<ThrowawayCa> makeThrowawayCa(const std::filesystem::path& folder,
                                           const std::string& serviceDomain);

// The files an earlier makeThrowawayCa left in `folder`, so that a restarted
// service keeps the CA its clients already trust. None when any is missing.
std::optional<ThrowawayCa> existingThrowawayCa(const std::filesystem::path& folder);

}  // namespace holmvik::sim
