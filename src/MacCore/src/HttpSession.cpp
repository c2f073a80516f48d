#include "MacCore/HttpSession.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "CFree.h"
#include "CurlErrors.h"
#include "CurlProxy.h"
#include "CurlTransfer.h"
#include "CurlTrust.h"
#include "MacCore/FileSystem.h"
#include "MacCore/ResponseHeaders.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

using namespace curltrust;
using namespace curltransfer;

using CurlHandle = COwned<CURL, curl_easy_cleanup>;
using MultiHandle = COwned<CURLM, curl_multi_cleanup>;
using ShareHandle = COwned<CURLSH, curl_share_cleanup>;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle in a multi handle of its own. The multi keeps the handle's
// live connections between requests; taking the multi
// rather than curl_easy_perform() lets an abort wake the wait at once.
struct Slot {
  MultiHandle multi;
  CurlHandle easy;
};

constexpr std::size_t kIdleSlotsKept = 4;

bool setRequestOptions(CURL* h, const HttpRequest& request, const std::optional<std::string>& proxy,
                       std::chrono::seconds timeout, HeaderList& headers) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https,http");
  set(CURLOPT_NOSIGNAL, 1L);
  // Redirects as a browser takes them. curl's default POSTREDIR (none of its
  // bits) turns a POST answered 301, 302 or 303 into a GET and keeps it for
  // 307 and 308. A redirect never leaves HTTPS.
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, CurlHttpSession::kMaxRedirects);
  set(CURLOPT_POSTREDIR, 0L);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (proxy) {
    // The decision made for this request, "" for none; curl's own reading of
    // the environment (proxy and no_proxy) would only second-guess it.
    set(CURLOPT_PROXY, proxy->c_str());
    set(CURLOPT_NOPROXY, "");
  }
  // No cookie engine: COOKIEFILE/COOKIEJAR stay unset, so nothing is sent or kept.
  // Compressed answers are asked for and decoded, as a browser's session does
  // (every encoding this curl can decode); the body's cap counts decoded bytes,
  // so a small answer that decodes to gigabytes is cut like any other.
  set(CURLOPT_ACCEPT_ENCODING, "");

  // "Time without progress": a connect phase (TLS included) longer than the
  // time-out, or, once connected, any stretch of that length in which no byte
  // of the request or the answer (headers included) moves. Measured here
  // rather than with curl's low-speed limit, which averages over several
  // seconds and so lets a stall right after an upload run long.
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout.count()));
  // A server that keeps sending a byte now and then is never idle; the
  // deadline ends it all the same.
  if (request.deadline.count() > 0) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline.count()));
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

  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = name;
    line.append(value.empty() ? ";" : ": ").append(value);
    ok = ok && headers.append(line);
  }
  // An empty "Expect:" stops curl from waiting for 100-continue before a body.
  ok = ok && headers.append("Expect:");
  set(CURLOPT_HTTPHEADER, headers.get());
  return ok;
}

// Runs the transfer in its slot's multi handle, where an abort can wake it;
// none when curl would not take it, else curl's answer (none when aborted).
std::optional<std::optional<CURLcode>> runTransfer(Slot& slot, Transfer& transfer) {
  CURLM* multi = slot.multi.get();
  CURL* h = slot.easy.get();
  if (curl_multi_add_handle(multi, h) != CURLM_OK) return std::nullopt;
  {
    std::lock_guard lock(inFlight().mutex);
    inFlight().multis.insert(multi);
  }
  const std::optional<CURLcode> code = runToEnd(multi, h, transfer);
  {
    std::lock_guard lock(inFlight().mutex);
    inFlight().multis.erase(multi);
  }
  // Removing an unfinished transfer closes its connection.
  curl_multi_remove_handle(multi, h);
  return code;
}

HttpResult resultOf(std::optional<CURLcode> code, std::optional<long> status, Transfer& transfer) {
  if (!code) return TransportError::aborted;
  if (transfer.timedOut) return TransportError::timeout;
  if (transfer.headers.tooLarge()) return TransportError::tooLarge;
  if (*code != CURLE_OK && !transfer.bodyCut) return transportErrorOf(*code);
  if (!status) return TransportError::protocol;
  HttpResponse response;
  response.status = *status;
  response.headers = transfer.headers.take();
  response.body = std::move(transfer.body);
  response.bodyCut = transfer.bodyCut;
  return response;
}

}  // namespace

struct CurlHttpSession::State {
  explicit State(Options given) : options(std::move(given)) {}

  // Settles once which CAs this session trusts: the system bundle (parsed
  // once in the process) and the extra CA, in one store every handshake
  // shares, so no request parses a bundle again.
  void settleTrust() {
    std::call_once(trustOnce, [this] {
      const std::string extra = options.extraCaFile.empty()
                                    ? std::string()
                                    : fs::readFile(options.extraCaFile).value_or(std::string());
      if (takesTrustStore()) {
        StorePtr built(X509_STORE_new());
        if (built) {
          for (const X509Ptr& cert : systemCertificates())
            X509_STORE_add_cert(built.get(), cert.get());
          for (const X509Ptr& cert : certificatesIn(extra))
            X509_STORE_add_cert(built.get(), cert.get());
          ERR_clear_error();  // a certificate already present is not a failure
          // As curl sets its own store: intermediates in the store count as anchors.
          if (X509_STORE_set_flags(built.get(), X509_V_FLAG_PARTIAL_CHAIN) == 1) {
            store = std::move(built);
            return;
          }
        }
      }
      // No shared store: the same CAs handed over in memory on every request.
      caBlob = fs::readFile(systemCaFile()).value_or(std::string());
      if (!extra.empty()) {
        if (!caBlob.empty() && caBlob.back() != '\n') caBlob += '\n';
        caBlob += extra;
      }
    });
  }

  std::unique_ptr<Slot> acquire() {
    {
      std::lock_guard lock(poolMutex);
      if (!idle.empty()) {
        std::unique_ptr<Slot> slot = std::move(idle.back());
        idle.pop_back();
        return slot;
      }
    }
    auto slot = std::make_unique<Slot>();
    slot->multi.reset(curl_multi_init());
    slot->easy.reset(curl_easy_init());
    if (!slot->multi || !slot->easy) return nullptr;
    return slot;
  }

  void release(std::unique_ptr<Slot> slot) {
    std::lock_guard lock(poolMutex);
    if (idle.size() < kIdleSlotsKept) idle.push_back(std::move(slot));
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<State*>(user)->shareLocks[static_cast<std::size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<State*>(user)->shareLocks[static_cast<std::size_t>(data) % kLocks].unlock();
  }

  // Name lookups and TLS sessions are shared by every handle of the session.
  // Connections stay with their handle: curl does not support sharing them
  // between threads.
  // Verification is curl's default and stays on; only the trusted set is
  // ours. curl loads no CAs itself: the session's store replaces its own in
  // every handshake. Without the callback, the same CAs go over in memory
  // (`blob`, which must outlive the transfer).
  bool setTrust(CURL* h, curl_blob& blob) const {
    bool ok = curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr)) == CURLE_OK;
    if (share) ok = ok && curl_easy_setopt(h, CURLOPT_SHARE, share.get()) == CURLE_OK;
    if (store) {
      return ok && curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, static_cast<void*>(store.get())) == CURLE_OK;
    }
    return ok && curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
  }

  bool makeShare() {
    share.reset(curl_share_init());
    if (!share) return false;
    return curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &State::lock) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &State::unlock) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
           curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) ==
               CURLSHE_OK;
  }

  Options options;

  std::once_flag trustOnce;
  StorePtr store;
  std::string caBlob;

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  std::array<std::mutex, kLocks> shareLocks;
  ShareHandle share;

  std::mutex poolMutex;
  // Destroyed before the share handle, which must outlive every handle using it.
  std::vector<std::unique_ptr<Slot>> idle;
};

CurlHttpSession::CurlHttpSession() : CurlHttpSession(Options{}) {}

CurlHttpSession::CurlHttpSession(Options options)
    : state_(std::make_unique<State>(std::move(options))) {
  initialiseCurlOnce();
  if (!state_->makeShare()) state_->share.reset();
}

CurlHttpSession::~CurlHttpSession() = default;

void CurlHttpSession::warmUp() {
  state_->settleTrust();
}

HttpResult CurlHttpSession::send(const HttpRequest& request) {
  if (!request.proxies) return sendVia(request, std::nullopt);
  // The resolver's order; the next one only when this one cannot be reached.
  // An answer, or a failure past the proxy, stands.
  HttpResult last = TransportError::connect;
  for (const std::string& answer : *request.proxies) {
    const std::optional<std::string> proxy = curlProxyFor(answer);
    if (!proxy) continue;
    last = sendVia(request, *proxy);
    const auto* error = std::get_if<TransportError>(&last);
    if (!error || proxy->empty() ||
        (*error != TransportError::connect && *error != TransportError::resolve)) {
      break;
    }
  }
  return last;
}

HttpResult CurlHttpSession::sendVia(const HttpRequest& request,
                                    const std::optional<std::string>& proxy) {
  // Taken first, so an abort from now on ends this transfer too.
  const std::uint64_t generation = inFlight().generation.load();
  state_->settleTrust();
  std::unique_ptr<Slot> slot = state_->acquire();
  if (!slot) return TransportError::other;
  CURL* h = slot->easy.get();
  // Options start afresh; live connections and the share stay.
  curl_easy_reset(h);

  const std::chrono::seconds timeout =
      request.timeout.count() > 0 ? request.timeout : std::chrono::seconds(1);
  HeaderList headers;
  curl_blob blob{state_->caBlob.data(), state_->caBlob.size(), CURL_BLOB_NOCOPY};
  Transfer transfer(request, timeout, generation);
  if (!setRequestOptions(h, request, proxy, timeout, headers) || !state_->setTrust(h, blob) ||
      !setCallbacks(h, transfer)) {
    return TransportError::other;
  }

  const std::optional<std::optional<CURLcode>> code = runTransfer(*slot, transfer);
  if (!code) return TransportError::other;
  long status = 0;
  const bool haveStatus =
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0;
  state_->release(std::move(slot));
  return resultOf(*code, haveStatus ? std::optional<long>(status) : std::nullopt, transfer);
}

void abortAllTransfers() {
  InFlight& registry = inFlight();
  registry.generation.fetch_add(1);
  std::lock_guard lock(registry.mutex);
  for (CURLM* multi : registry.multis) curl_multi_wakeup(multi);
}

std::shared_ptr<HttpTransport> ephemeralNoCache() {
  static const std::shared_ptr<HttpTransport> session =
      std::make_shared<CurlHttpSession>(CurlHttpSession::Options{settings().extraCaFile});
  return session;
}

}  // namespace holmvik
