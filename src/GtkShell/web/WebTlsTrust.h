#pragma once

// Trust in the local demo service's own CA, for demo builds. Checking stays
// on: a certificate is accepted only for a host it is verified for against
// that CA; everything else keeps the system's default policy.

#include <webkit/webkit.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/ObjectRef.h"

namespace holmvik::gtk {

class WebTlsTrust {
 public:
  // None when the CA file cannot be read as a PEM certificate. The service's
  // certificate ("server.pem" beside the CA), if present and verified, is
  // allowed at once for every host name it names.
  static std::unique_ptr<WebTlsTrust> fromCaFile(WebKitNetworkSession* session,
                                                 const std::string& caFile);

  // A top-level load failed on `certificate`. True when the failure was only
  // the unknown CA and the certificate is verified for `host` against the CA:
  // it is then allowed for the host and the load may be repeated.
  bool allowAfterFailure(const std::string& host, GTlsCertificate* certificate,
                         GTlsCertificateFlags errors);
  // Before a navigation to `url`: a certificate already verified that is also
  // valid for its host is allowed for it, so that frames on further demo
  // hosts load (the engine reports certificate failures of top-level loads
  // only).
  void prepareFor(const std::string& url);

 private:
  WebTlsTrust(WebKitNetworkSession* session, GRef<GTlsCertificate> ca);
  bool verifiedFor(GTlsCertificate* certificate, const std::string& host) const;
  void allow(GTlsCertificate* certificate, const std::string& host);
  void allowForNamedHosts(GTlsCertificate* certificate);

  GRef<WebKitNetworkSession> session_;
  GRef<GTlsCertificate> ca_;
  std::vector<GRef<GTlsCertificate>> verified_;
  std::set<std::string> allowedHosts_;
};

}  // namespace holmvik::gtk
