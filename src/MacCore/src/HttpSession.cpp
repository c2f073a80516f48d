#include "MacCore/HttpSession.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

#include "MacCore/FileSystem.h"
#include "MacCore/Settings.h"
#include "MacCore/TransferAbort.h"

namespace holmvik {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Owns a header list; append() keeps the list valid when curl cannot grow it.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }

  bool append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (!grown) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The CA bundle curl was built to use, read once. Setting a CA blob replaces
// that bundle, so an extra CA is appended to a copy of it rather than used alone.
const std::string& systemCaBundle() {
  static const std::string bundle = [] {
    std::string path = "/etc/ssl/certs/ca-certificates.crt";
    if (CurlHandle probe{curl_easy_init()}) {
      char* builtIn = nullptr;
      if (curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn &&
          *builtIn)
        path = builtIn;
    }
    return fs::readFile(path).value_or(std::string());
  }();
  return bundle;
}

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

struct Transfer {
  HttpResponse response;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->response.body.append(data, size * count);
  return size * count;
}

// Called once per header line of every response curl reads, interim ones
// (100 Continue) included; a status line starts the list afresh so only the
// final response's headers remain.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->response.headers.clear();
    return size * count;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    transfer->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                            std::string(trim(line.substr(colon + 1))));
  }
  return size * count;
}

TransportError mapError(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportError::timeout;
    case CURLE_COULDNT_CONNECT:
      return TransportError::connect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransportError::resolve;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return TransportError::tls;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransportError::protocol;
    default:
      return TransportError::other;
  }
}

int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return transfersAborted() ? 1 : 0;
}

}  // namespace

CurlHttpSession::CurlHttpSession() : CurlHttpSession(Options{}) {}

CurlHttpSession::CurlHttpSession(Options options) : options_(std::move(options)) {
  initialiseCurlOnce();
}

HttpResult CurlHttpSession::send(const HttpRequest& request) {
  CurlHandle curl{curl_easy_init()};
  if (!curl) return TransportError::other;
  CURL* h = curl.get();

  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
  };

  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https,http");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  // No cookie engine: COOKIEFILE/COOKIEJAR stay unset, so nothing is sent or kept.

  // "Time without progress": a connect phase (TLS included) longer than the
  // time-out, or any stretch of that length with less than one byte a second.
  const long seconds = static_cast<long>(request.timeout.count() > 0 ? request.timeout.count() : 1);
  set(CURLOPT_CONNECTTIMEOUT, seconds);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, seconds);

  // Verification is curl's default and stays on; only the trusted set grows.
  std::string caBlob;
  if (!options_.extraCaFile.empty()) {
    caBlob = systemCaBundle();
    if (const auto extra = fs::readFile(options_.extraCaFile)) {
      if (!caBlob.empty() && caBlob.back() != '\n') caBlob += '\n';
      caBlob += *extra;
    }
    curl_blob blob{caBlob.data(), caBlob.size(), CURL_BLOB_NOCOPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
  }

  if (request.method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST") {
    set(CURLOPT_POST, 1L);
  } else if (request.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    set(CURLOPT_POSTFIELDS, request.body->data());
  } else if (request.method == "POST") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  }

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    ok = ok && headers.append(value.empty() ? name + ";" : name + ": " + value);
  }
  // An empty "Expect:" stops curl from waiting for 100-continue before a body.
  ok = ok && headers.append("Expect:");
  set(CURLOPT_HTTPHEADER, headers.get());

  // The progress callback is how a quitting app stops a transfer in flight.
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &onProgress);

  Transfer transfer;
  set(CURLOPT_WRITEFUNCTION, &onBody);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, &onHeader);
  set(CURLOPT_HEADERDATA, &transfer);

  if (!ok) return TransportError::other;

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) return mapError(code);

  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0)
    return TransportError::protocol;
  transfer.response.status = status;
  return std::move(transfer.response);
}

std::shared_ptr<HttpTransport> ephemeralNoCache() {
  static const std::shared_ptr<HttpTransport> session =
      std::make_shared<CurlHttpSession>(CurlHttpSession::Options{settings().extraCaFile});
  return session;
}

}  // namespace holmvik
