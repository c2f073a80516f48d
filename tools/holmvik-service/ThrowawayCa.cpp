/*
 * Prepares the TLS files of a local HTTPS server with OpenSSL: a CA and two server certificates
 * signed by it. makeThrowawayCa() first tries the CA kept in the folder and otherwise makes and
 * stores a new one, then creates fresh server keys and certificates, turns them into PEM text and
 * writes them. OpenSSL objects are held in owning pointers, so an early return frees them.
 * Failures come back as empty results, and files written before a failure stay in the folder.
 */
#include "ThrowawayCa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "MacCore/FileSystem.h"

namespace holmvik::sim {
namespace {

// The free function is part of the type, so the owning pointers below need no deleter argument.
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

// Server certificates are made at every start; the CA lives much longer, and
// is made again only when it would expire during a server certificate's life.
constexpr long kValidDays = 30;
constexpr long kCaValidDays = 365;
constexpr long kDay = 24L * 3600;
constexpr std::size_t kMaxPemBytes = std::size_t{64} * 1024;

// A new P-256 key, or null when generation fails; callers check for that.
Key makeKey() {
  return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// `value` uses the syntax of OpenSSL's configuration files, where a leading "critical," marks the
// extension as critical. X509_add_ext stores a copy, so the local extension is freed here; -1
// appends it.
bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  Extension ext(X509V3_EXT_nconf_nid(nullptr, ctx, nid, value.c_str()));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A version 3 certificate for `key`, signed by `issuerKey` (the issuer is the
// certificate itself when `issuer` is null).
Cert makeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
              long days, const std::vector<std::pair<int, std::string>>& extensions) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  BigNum serial(BN_new());
  // 127 random bits keep the serial positive and within 16 bytes. Being random, it needs no stored
  // counter to differ between the certificates that one CA signs at each start.
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
    return nullptr;
  // Validity starts an hour in the past, so a clock that is slightly behind still accepts the
  // certificate.
  if (X509_set_version(x, X509_VERSION_3) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)) ||
      !X509_gmtime_adj(X509_getm_notBefore(x), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(x), days * kDay) || X509_set_pubkey(x, key) != 1)
    return nullptr;
  // This pointer belongs to the certificate, and the entries are added in place. The subject must
  // be complete before the issuer is set, because a self-signed certificate copies it from here.
  X509_NAME* name = X509_get_subject_name(x);
  const auto text = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Holmvik local service"), -1, -1,
                                 0) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text(commonName.c_str()), -1, -1, 0) !=
          1)
    return nullptr;
  if (X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) != 1) return nullptr;

  // The context tells the extensions whose keys they refer to: "hash" is computed from the
  // subject's public key and "keyid" is taken from the issuer's key identifier. The public key
  // must therefore be set by now, and the CA needs a subject key identifier of its own.
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    if (!addExtension(x, &ctx, nid, value)) return nullptr;
  }
  // Signing comes last because the signature covers everything set above. X509_sign returns the
  // signature's size, or 0 on failure.
  if (X509_sign(x, issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

// The text belongs to the memory BIO, so it is copied into a string before the BIO is freed.
std::optional<std::string> pemOf(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::nullopt;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// No cipher is given, so the key is written unencrypted and its protection rests on the file's
// permissions.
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
    // Commas and colons separate entries in that text, so a name such as "x,DNS:y" would add one
    // of its own. Upper-case letters are refused too.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Only this user may have written the CA: a key someone else could have
// planted would let them stand in for every host the demo trusts.
bool privateToUser(const std::filesystem::path& path, mode_t forbidden) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is judged by its own owner and mode, not
  // by those of its target. A missing path fails as well.
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
         (st.st_mode & forbidden) == 0;
}

struct Authority {
  Key key;
  Cert cert;
};

// The CA an earlier start kept in `folder`, when it is whole, private and valid
// for the life of the server certificates made now.
std::optional<Authority> keptAuthority(const std::filesystem::path& folder) {
  // Others may read the folder but not write to it, since write access would let them swap the
  // files. The key file is held to more: no access at all for group and others.
  if (!privateToUser(folder, S_IWGRP | S_IWOTH)) return std::nullopt;
  const auto keyFile = folder / "ca-key.pem";
  if (!privateToUser(keyFile, S_IRWXG | S_IRWXO)) return std::nullopt;
  const auto keyPem = fs::readOwnSmallFile(keyFile, kMaxPemBytes);
  const auto certPem = fs::readOwnSmallFile(folder / "ca.pem", kMaxPemBytes);
  if (!keyPem || !certPem) return std::nullopt;
  Bio keyBio(BIO_new_mem_buf(keyPem->data(), static_cast<int>(keyPem->size())));
  Bio certBio(BIO_new_mem_buf(certPem->data(), static_cast<int>(certPem->size())));
  if (!keyBio || !certBio) return std::nullopt;
  Authority ca{Key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr)),
               Cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr))};
  // The key must belong to the certificate. This catches a pair from two different runs, such as a
  // new key next to an old ca.pem when the second write did not happen.
  if (!ca.key || !ca.cert || X509_check_private_key(ca.cert.get(), ca.key.get()) != 1 ||
      X509_check_ca(ca.cert.get()) < 1)
    return std::nullopt;
  // The CA must outlast a 30-day server certificate by a day. One made for 365 days is therefore
  // reused until about day 334 and then replaced.
  std::time_t until = std::time(nullptr) + (kValidDays + 1) * kDay;
  // Both comparisons return 0 for a time they cannot read, so >= 0 and <= 0 reject that case along
  // with a CA that is not valid yet or ends too soon.
  if (X509_cmp_current_time(X509_get0_notBefore(ca.cert.get())) >= 0 ||
      X509_cmp_time(X509_get0_notAfter(ca.cert.get()), &until) <= 0)
    return std::nullopt;
  return ca;
}

// With no issuer and its own key as the signing key, the certificate is self-signed. "pathlen:0"
// lets it sign server certificates but no further CA below it.
std::optional<Authority> newAuthority(const std::filesystem::path& folder) {
  Authority ca{makeKey(), nullptr};
  if (!ca.key) return std::nullopt;
  ca.cert = makeCert(ca.key.get(), "Holmvik throwaway CA", nullptr, ca.key.get(), kCaValidDays,
                     {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                      {NID_subject_key_identifier, "hash"}});
  if (!ca.cert) return std::nullopt;
  const auto keyPem = pemOf(ca.key.get());
  const auto certPem = pemOf(ca.cert.get());
  // The key first: a start that finds only one of the two makes both again.
  if (!keyPem || !certPem || !fs::writeFileAtomically(folder / "ca-key.pem", *keyPem) ||
      !fs::writeFileAtomically(folder / "ca.pem", *certPem))
    return std::nullopt;
  return ca;
}

}  // namespace

std::optional<ThrowawayCa> makeThrowawayCa(const std::filesystem::path& folder,
                                           const std::string& serviceDomain) {
  if (!fs::createFolders(folder)) return std::nullopt;
  auto kept = keptAuthority(folder);
  // A new CA is already on disk when this returns, so a later failure in this function still
  // leaves it for the next start.
  auto authority = kept ? std::move(kept) : newAuthority(folder);
  const Key serverKey = makeKey();
  const Key otherKey = makeKey();
  if (!authority || !serverKey || !otherKey) return std::nullopt;
  X509* ca = authority->cert.get();
  EVP_PKEY* caKey = authority->key.get();

  // A wildcard covers one label only: "*.localhost" matches "a.localhost" but not
  // "a.holmvik.localhost", so the service domain adds its own name and wildcard. A domain that is
  // not a plain host name is left out, and the certificate is made without it. The IP entry is for
  // clients that connect by address, which do not match DNS names.
  std::string names = "DNS:localhost,DNS:*.localhost,DNS:widgets.localhost";
  if (isPlainHostName(serviceDomain)) {
    names += ",DNS:" + serviceDomain + ",DNS:*." + serviceDomain;
  }
  names += ",IP:127.0.0.1";
  const Cert server = makeCert(serverKey.get(), "localhost", ca, caKey, kValidDays,
                               {{NID_basic_constraints, "critical,CA:FALSE"},
                                {NID_key_usage, "critical,digitalSignature"},
                                {NID_ext_key_usage, "serverAuth"},
                                {NID_subject_key_identifier, "hash"},
                                {NID_authority_key_identifier, "keyid:always"},
                                {NID_subject_alt_name, names}});
  if (!server) return std::nullopt;
  // Same CA, same validity and same usages, but kOtherHost is its only name. A client that trusts
  // the CA and asks for a different host should therefore fail on the name alone.
  const Cert other = makeCert(otherKey.get(), kOtherHost, ca, caKey, kValidDays,
                              {{NID_basic_constraints, "critical,CA:FALSE"},
                               {NID_key_usage, "critical,digitalSignature"},
                               {NID_ext_key_usage, "serverAuth"},
                               {NID_subject_key_identifier, "hash"},
                               {NID_authority_key_identifier, "keyid:always"},
                               {NID_subject_alt_name, std::string("DNS:") + kOtherHost}});
  if (!other) return std::nullopt;

  // All four texts are ready before the first write, so a failed conversion leaves the server
  // files of an earlier start as they were.
  const auto serverPem = pemOf(server.get());
  const auto keyPem = pemOf(serverKey.get());
  const auto otherPem = pemOf(other.get());
  const auto otherKeyPem = pemOf(otherKey.get());
  if (!serverPem || !keyPem || !otherPem || !otherKeyPem) return std::nullopt;

  ThrowawayCa files{
      folder / "ca.pem",         folder / "server.pem",         folder / "server-key.pem",
      folder / "other-host.pem", folder / "other-host-key.pem", folder / "ca-key.pem"};
  // Atomic writes create each file readable by the owner only.
  if (!fs::writeFileAtomically(files.serverCert, *serverPem) ||
      !fs::writeFileAtomically(files.serverKey, *keyPem) ||
      !fs::writeFileAtomically(files.otherHostCert, *otherPem) ||
      !fs::writeFileAtomically(files.otherHostKey, *otherKeyPem))
    return std::nullopt;
  return files;
}

}  // namespace holmvik::sim
