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
#include "CurlTrust.h"
#include "MacCore/FileSystem.h"
#include "MacCore/ResponseHeaders.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

using namespace curltrust;

using CurlHandle = COwned<CURL, curl_easy_cleanup>;
using MultiHandle = COwned<CURLM, curl_multi_cleanup>;
using ShareHandle = COwned<CURLSH, curl_share_cleanup>;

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

// Transfers under way in the process, so that abortAllTransfers() can wake
// them. A transfer started before an abort carries an older generation.
struct InFlight {
  std::atomic<std::uint64_t> generation{0};
  std::mutex mutex;
  std::set<CURLM*> multis;
};

InFlight& inFlight() {
  static InFlight registry;
  return registry;
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  Transfer(const HttpRequest& request, std::chrono::seconds idleLimit, std::uint64_t startedIn)
      : headers(CurlHttpSession::kMaxHeaderBytes),
        maxBodyBytes(request.maxBodyBytes),
        idleTimeout(idleLimit),
        generation(startedIn),
        cancelled(request.cancelled) {}
  ResponseHeaders headers;
  std::string body;
  std::size_t maxBodyBytes;
  bool bodyCut = false;

  // Progress: any byte of the request or the response moved once connected.
  // Until then the connect time-out applies.
  std::chrono::seconds idleTimeout;
  bool connected = false;
  Clock::time_point lastProgress = Clock::now();
  curl_off_t uploaded = 0;
  bool timedOut = false;

  std::uint64_t generation;
  std::shared_ptr<const std::atomic<bool>> cancelled;

  bool aborted() const {
    return inFlight().generation.load(std::memory_order_relaxed) != generation ||
           (cancelled && cancelled->load(std::memory_order_relaxed));
  }
  void moved() { lastProgress = Clock::now(); }
  void checkIdle(curl_off_t uploadedNow) {
    if (uploadedNow != uploaded) {
      uploaded = uploadedNow;
      moved();
    } else if (connected && Clock::now() - lastProgress >= idleTimeout) {
      timedOut = true;
    }
  }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer->maxBodyBytes - transfer->body.size()) {
    // Reading stops here; the status and headers are all in already.
    transfer->bodyCut = true;
    transfer->body.clear();
    return 0;  // anything but `bytes` ends the transfer
  }
  transfer->body.append(data, bytes);
  transfer->moved();
  return bytes;
}

// Called once per header line of every response curl reads, interim ones included.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->moved();
  return transfer->headers.addLine(std::string_view(data, bytes)) ? bytes : 0;
}

// Called once the connection (TLS included) is up, right before the request goes out.
int onConnected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->connected = true;
  transfer->moved();
  return CURL_PREREQFUNC_OK;
}

// Called at least once a second while a transfer runs, idle or not.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->checkIdle(uploaded);
  return transfer->aborted() || transfer->timedOut ? 1 : 0;
}

// Drives one transfer to its end; none when it was aborted.
std::optional<CURLcode> runToEnd(CURLM* multi, CURL* h, Transfer& transfer) {
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    std::optional<CURLcode> code;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == h) code = message->data.result;
    }
    if (code) return code;
    if (transfer.aborted()) return std::nullopt;
    transfer.checkIdle(transfer.uploaded);
    if (transfer.timedOut) return CURLE_OPERATION_TIMEDOUT;
    // Wakes on socket activity, curl's own timers, or curl_multi_wakeup().
    if (curl_multi_poll(multi, nullptr, 0, 250, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
  }
}

// One easy handle in a multi handle of its own. The multi keeps the handle's
// live connections between requests; taking the multi
// rather than curl_easy_perform() lets an abort wake the wait at once.
struct Slot {
  MultiHandle multi;
  CurlHandle easy;
};

constexpr std::size_t kIdleSlotsKept = 4;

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
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_POSTREDIR, 0L);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (state_->share) set(CURLOPT_SHARE, state_->share.get());
  if (proxy) {
    // The decision made for this request, "" for none; curl's own reading of
    // the environment (proxy and no_proxy) would only second-guess it.
    set(CURLOPT_PROXY, proxy->c_str());
    set(CURLOPT_NOPROXY, "");
  }
  // No cookie engine: COOKIEFILE/COOKIEJAR stay unset, so nothing is sent or kept.

  // "Time without progress": a connect phase (TLS included) longer than the
  // time-out, or, once connected, any stretch of that length in which no byte
  // of the request or the answer (headers included) moves. Measured here
  // rather than with curl's low-speed limit, which averages over several
  // seconds and so lets a stall right after an upload run long.
  const std::chrono::seconds timeout =
      request.timeout.count() > 0 ? request.timeout : std::chrono::seconds(1);
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout.count()));
  // A server that keeps sending a byte now and then is never idle; the
  // deadline ends it all the same.
  if (request.deadline.count() > 0) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline.count()));
  }

  // Verification is curl's default and stays on; only the trusted set is
  // ours. curl loads no CAs itself: the session's store replaces its own in
  // every handshake. Without the callback, the same CAs go over in memory.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  curl_blob blob{state_->caBlob.data(), state_->caBlob.size(), CURL_BLOB_NOCOPY};
  if (state_->store) {
    set(CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
    set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(state_->store.get()));
  } else {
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

  Transfer transfer(request, timeout, generation);
  set(CURLOPT_WRITEFUNCTION, &onBody);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, &onHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  set(CURLOPT_XFERINFODATA, &transfer);
  set(CURLOPT_PREREQFUNCTION, &onConnected);
  set(CURLOPT_PREREQDATA, &transfer);

  if (!ok) return TransportError::other;

  CURLM* multi = slot->multi.get();
  if (curl_multi_add_handle(multi, h) != CURLM_OK) return TransportError::other;
  {
    std::lock_guard lock(inFlight().mutex);
    inFlight().multis.insert(multi);
  }
  const std::optional<CURLcode> code = runToEnd(multi, h, transfer);
  const bool aborted = !code;
  {
    std::lock_guard lock(inFlight().mutex);
    inFlight().multis.erase(multi);
  }
  // Removing an unfinished transfer closes its connection.
  curl_multi_remove_handle(multi, h);

  long status = 0;
  const bool haveStatus =
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0;
  state_->release(std::move(slot));

  if (aborted) return TransportError::aborted;
  if (transfer.timedOut) return TransportError::timeout;
  if (transfer.headers.tooLarge()) return TransportError::tooLarge;
  if (*code != CURLE_OK && !transfer.bodyCut) return transportErrorOf(*code);
  if (!haveStatus) return TransportError::protocol;
  HttpResponse response;
  response.status = status;
  response.headers = transfer.headers.take();
  response.body = std::move(transfer.body);
  response.bodyCut = transfer.bodyCut;
  return response;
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
