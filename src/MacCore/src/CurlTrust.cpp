/*
 * Supplies the certificates and the curl callback with which a TLS handshake verifies against a
 * store of the caller's choosing. The bundle's path, its parsed certificates and the answer of
 * takesTrustStore() are each worked out on first use and kept for the life of the process, so a
 * bundle that changes later is not read again.
 */
#include "CurlTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <limits>

#include "MacCore/FileSystem.h"

namespace holmvik::curltrust {

using CurlHandle = COwned<CURL, curl_easy_cleanup>;

std::string systemCaFile() {
  static const std::string path = [] {
    std::string found = "/etc/ssl/certs/ca-certificates.crt";
    if (CurlHandle probe{curl_easy_init()}) {
      char* builtIn = nullptr;
      // The fixed path stays when curl gives no handle, does not know this query or names no
      // bundle.
      if (curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn &&
          *builtIn)
        found = builtIn;
    }
    return found;
  }();
  return path;
}

std::vector<X509Ptr> certificatesIn(const std::string& pem) {
  std::vector<X509Ptr> certificates;
  if (pem.empty() || pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return certificates;
  COwned<BIO, BIO_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return certificates;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    certificates.emplace_back(cert);
  }
  ERR_clear_error();  // the end of the text reads as an error
  return certificates;
}

const std::vector<X509Ptr>& systemCertificates() {
  static const std::vector<X509Ptr> certificates =
      certificatesIn(fs::readFile(systemCaFile()).value_or(std::string()));
  return certificates;
}

CURLcode useTrustStore(CURL*, void* sslContext, void* store) {
  // The set1 form takes a reference of its own, so the caller still owns and releases its store.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

bool takesTrustStore() {
  static const bool takes = [] {
    CurlHandle probe{curl_easy_init()};
    // Setting the option on a throwaway handle is enough to find out; no connection is made.
    return probe &&
           curl_easy_setopt(probe.get(), CURLOPT_SSL_CTX_FUNCTION, &useTrustStore) == CURLE_OK;
  }();
  return takes;
}

}  // namespace holmvik::curltrust
