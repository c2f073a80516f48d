#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "CFree.h"

namespace holmvik::curltrust {

using X509Ptr = COwned<X509, X509_free>;
using StorePtr = COwned<X509_STORE, X509_STORE_free>;

// The CA bundle file curl was built to use.
std::string systemCaFile();
// Every certificate of a PEM text; whatever is not one is skipped.
std::vector<X509Ptr> certificatesIn(const std::string& pem);
// The system bundle, read and parsed once in the process.
const std::vector<X509Ptr>& systemCertificates();

// Runs for every TLS handshake, after curl has set up its own (here empty)
// store: the handshake verifies against the session's store instead.
CURLcode useTrustStore(CURL*, void* sslContext, void* store);
// Whether this libcurl hands its TLS context to the callback (OpenSSL builds).
bool takesTrustStore();

}  // namespace holmvik::curltrust
