#include "ThrowawayCa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "MacCore/FileSystem.h"

namespace holmvik::sim {
namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

constexpr long kValidDays = 30;

Key makeKey() {
  return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  Extension ext(X509V3_EXT_nconf_nid(nullptr, ctx, nid, value.c_str()));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A version 3 certificate for `key`, signed by `issuerKey` (the issuer is the
// certificate itself when `issuer` is null).
Cert makeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
              const std::vector<std::pair<int, std::string>>& extensions) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  BigNum serial(BN_new());
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
    return nullptr;
  if (X509_set_version(x, X509_VERSION_3) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)) ||
      !X509_gmtime_adj(X509_getm_notBefore(x), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(x), kValidDays * 24 * 3600) ||
      X509_set_pubkey(x, key) != 1)
    return nullptr;
  X509_NAME* name = X509_get_subject_name(x);
  const auto text = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Holmvik local service"), -1, -1,
                                 0) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text(commonName.c_str()), -1, -1, 0) !=
          1)
    return nullptr;
  if (X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) != 1) return nullptr;

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    if (!addExtension(x, &ctx, nid, value)) return nullptr;
  }
  if (X509_sign(x, issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

std::optional<std::string> pemOf(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::nullopt;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> pemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return std::nullopt;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// The domain goes into an extension's configuration text; anything but a plain
// host name is left out rather than risk changing what that text says.
bool isPlainHostName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<ThrowawayCa> makeThrowawayCa(const std::filesystem::path& folder,
                                           const std::string& serviceDomain) {
  const Key caKey = makeKey();
  const Key serverKey = makeKey();
  const Key otherKey = makeKey();
  if (!caKey || !serverKey || !otherKey) return std::nullopt;

  const Cert ca = makeCert(caKey.get(), "Holmvik throwaway CA", nullptr, caKey.get(),
                           {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                            {NID_key_usage, "critical,keyCertSign,cRLSign"},
                            {NID_subject_key_identifier, "hash"}});
  if (!ca) return std::nullopt;

  std::string names = "DNS:localhost,DNS:*.localhost,DNS:widgets.localhost";
  if (isPlainHostName(serviceDomain)) {
    names += ",DNS:" + serviceDomain + ",DNS:*." + serviceDomain;
  }
  names += ",IP:127.0.0.1";
  const Cert server = makeCert(serverKey.get(), "localhost", ca.get(), caKey.get(),
                               {{NID_basic_constraints, "critical,CA:FALSE"},
                                {NID_key_usage, "critical,digitalSignature"},
                                {NID_ext_key_usage, "serverAuth"},
                                {NID_subject_key_identifier, "hash"},
                                {NID_authority_key_identifier, "keyid:always"},
                                {NID_subject_alt_name, names}});
  if (!server) return std::nullopt;
  const Cert other = makeCert(otherKey.get(), kOtherHost, ca.get(), caKey.get(),
                              {{NID_basic_constraints, "critical,CA:FALSE"},
                               {NID_key_usage, "critical,digitalSignature"},
                               {NID_ext_key_usage, "serverAuth"},
                               {NID_subject_key_identifier, "hash"},
                               {NID_authority_key_identifier, "keyid:always"},
                               {NID_subject_alt_name, std::string("DNS:") + kOtherHost}});
  if (!other) return std::nullopt;

  const auto caPem = pemOf(ca.get());
  const auto serverPem = pemOf(server.get());
  const auto keyPem = pemOf(serverKey.get());
  const auto otherPem = pemOf(other.get());
  const auto otherKeyPem = pemOf(otherKey.get());
  if (!caPem || !serverPem || !keyPem || !otherPem || !otherKeyPem) return std::nullopt;

  ThrowawayCa files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem",
                    folder / "other-host.pem", folder / "other-host-key.pem"};
  // Atomic writes create each file readable by the owner only.
  if (!fs::writeFileAtomically(files.caCert, *caPem) ||
      !fs::writeFileAtomically(files.serverCert, *serverPem) ||
      !fs::writeFileAtomically(files.serverKey, *keyPem) ||
      !fs::writeFileAtomically(files.otherHostCert, *otherPem) ||
      !fs::writeFileAtomically(files.otherHostKey, *otherKeyPem))
    return std::nullopt;
  return files;
}

std::optional<ThrowawayCa> existingThrowawayCa(const std::filesystem::path& folder) {
  ThrowawayCa files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem",
                    folder / "other-host.pem", folder / "other-host-key.pem"};
  for (const auto* file : {&files.caCert, &files.serverCert, &files.serverKey, &files.otherHostCert,
                           &files.otherHostKey}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  }
  return files;
}

}  // namespace holmvik::sim
