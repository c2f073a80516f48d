/*
 * Lets a network session accept certificates signed by one extra CA, host by host. fromCaFile()
 * loads the CA and tries a server certificate lying beside it. Certificates that verified are
 * kept, so prepareFor() can allow a further host they cover before its page loads, while
 * allowAfterFailure() handles one first met in a failed load. Every exception is made only after
 * verifiedFor() has checked the certificate against both the CA and the host.
 */
#include "web/WebTlsTrust.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>

namespace holmvik::gtk {

std::unique_ptr<WebTlsTrust> WebTlsTrust::fromCaFile(WebKitNetworkSession* session,
                                                     const std::string& caFile) {
  GError* error = nullptr;
  GTlsCertificate* ca = g_tls_certificate_new_from_file(caFile.c_str(), &error);
  GErrorPtr owned(error);
  if (!ca) return nullptr;
  std::unique_ptr<WebTlsTrust> trust(
      new WebTlsTrust(session, GRef<GTlsCertificate>::adopt(ca)));  // private constructor

  auto server = std::filesystem::path(caFile).parent_path() / "server.pem";
  GError* serverError = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(server.c_str(), &serverError);
  GErrorPtr serverOwned(serverError);
  // The server certificate is optional: without it the trust starts with no allowed hosts and
  // learns certificates from failed loads.
  if (certificate) {
    auto ref = GRef<GTlsCertificate>::adopt(certificate);
    // No identity is passed, so this checks the CA and validity but no name; names are checked
    // host by host later.
    if (g_tls_certificate_verify(ref.get(), nullptr, trust->ca_.get()) == 0) {
      trust->verified_.push_back(ref);
      trust->allowForNamedHosts(ref.get());
    }
  }
  return trust;
}

WebTlsTrust::WebTlsTrust(WebKitNetworkSession* session, GRef<GTlsCertificate> ca)
    : session_(GRef<WebKitNetworkSession>::retain(session)), ca_(std::move(ca)) {}

bool WebTlsTrust::verifiedFor(GTlsCertificate* certificate, const std::string& host) const {
  if (!certificate || host.empty()) return false;
  auto identity = GRef<GSocketConnectable>::adopt(g_network_address_new(host.c_str(), 443));
  return g_tls_certificate_verify(certificate, identity.get(), ca_.get()) == 0;
}

void WebTlsTrust::allow(GTlsCertificate* certificate, const std::string& host) {
  webkit_network_session_allow_tls_certificate_for_host(session_.get(), certificate, host.c_str());
  allowedHosts_.insert(host);
}

void WebTlsTrust::allowForNamedHosts(GTlsCertificate* certificate) {
  GPtrArrayPtr names(g_tls_certificate_get_dns_names(certificate));
  if (!names) return;
  for (guint i = 0; i < names->len; ++i) {
    auto* bytes = static_cast<GBytes*>(g_ptr_array_index(names.get(), i));
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GBytes data carries its own length and need not end in a null byte.
    std::string name(data, size);
    // A wildcard name stands for hosts met later (prepareFor).
    if (name.empty() || name.find('*') != std::string::npos) continue;
    if (verifiedFor(certificate, name)) allow(certificate, name);
  }
}

bool WebTlsTrust::allowAfterFailure(const std::string& host, GTlsCertificate* certificate,
                                    GTlsCertificateFlags errors) {
  // The flags are a bit set, compared whole: an unknown CA combined with an expired date is
  // refused.
  if (errors != G_TLS_CERTIFICATE_UNKNOWN_CA) return false;
  if (!verifiedFor(certificate, host)) return false;
  allow(certificate, host);
  bool known = std::any_of(verified_.begin(), verified_.end(), [&](const auto& c) {
    return g_tls_certificate_is_same(c.get(), certificate);
  });
  if (!known) verified_.push_back(GRef<GTlsCertificate>::retain(certificate));
  return true;
}

void WebTlsTrust::prepareFor(const std::string& url) {
  GUriPtr uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return;
  std::string scheme = g_uri_get_scheme(uri.get()) ? g_uri_get_scheme(uri.get()) : "";
  std::string host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  if (scheme != "https" || host.empty() || allowedHosts_.count(host)) return;
  for (const auto& certificate : verified_) {
    if (verifiedFor(certificate.get(), host)) {
      allow(certificate.get(), host);
      return;
    }
  }
}

}  // namespace holmvik::gtk
