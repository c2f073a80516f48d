#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace holmvik {

// A request the session can send as it is.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent in this order; a header named here replaces the transport's default.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // The longest the transfer may go without progress.
  std::chrono::seconds timeout{20};
  // The longest the whole transfer may take, redirects included, however
  // steadily it moves; zero: no such limit. Past it: TransportError::timeout.
  std::chrono::milliseconds deadline{0};
  // Set (from any thread) to end the transfer: TransportError::aborted.
  std::shared_ptr<const std::atomic<bool>> cancelled;
  // The largest response body taken in. Reading stops there: the response
  // still counts, with its status and headers, and says its body was cut.
  std::size_t maxBodyBytes = std::size_t{1024} * 1024;
  // Never read from or stored in any cache.
  bool reloadIgnoringCache = true;
  // Off: no stored cookies are sent and none of the response are kept.
  bool handleCookies = false;
  // The system's proxy decision for this URL: what to try, in order, as its
  // resolver names them: "direct://" for none, or a proxy URL ("http://",
  // "https://", "socks4://", "socks4a://", "socks5://"; credentials allowed,
  // never logged). Kinds the transport cannot use are skipped; with none left
  // the transfer fails (connect). None given: the transport's own default.
  std::optional<std::vector<std::string>> proxies;

  friend bool operator==(const HttpRequest&, const HttpRequest&) = default;
};

struct HttpResponse {
  long status = 0;
  // Every header line in order, names as received (Set-Cookie may repeat).
  std::vector<std::pair<std::string, std::string>> headers;
  // Empty when cut: a caller that reads the body sees nothing usable.
  std::string body;
  // The body passed the request's maxBodyBytes and was not taken in.
  bool bodyCut = false;
};

// Why a transfer failed. None of these is an HTTP status.
//   tooLarge: the response's header lines passed their cap; an answer
//             arrived, but not one to read.
//   aborted:  abortAllTransfers() or the request's `cancelled` ended it.
enum class TransportError { connect, resolve, tls, timeout, protocol, tooLarge, aborted, other };

using HttpResult = std::variant<HttpResponse, TransportError>;

// The transport. send() blocks until the whole response is in or the transfer
// fails; it is safe to call from any thread, several at once.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
  // Does ahead, without any network, the one-off work the first request
  // would pay for. Blocking; safe from any thread.
  virtual void warmUp() {}
};

// libcurl: HTTPS with certificate verification always on, no cookies kept or
// sent, no cache, through the request's proxies (HTTP CONNECT for HTTPS; SOCKS
// 5 with the name resolved by the proxy). Redirects are followed as a browser
// does: at most kMaxRedirects, never from HTTPS to plain HTTP; a POST answered
// 301, 302 or 303 goes on as a GET, one answered 307 or 308 stays a POST. The
// response is the last one. Timeouts are measured as time without progress.
// The header lines of one response may take at most kMaxHeaderBytes together;
// more ends the transfer with tooLarge.
//
// Connections and TLS sessions are kept and reused by later requests of the
// same session. The trusted CAs are parsed once into one store that every
// handshake of the session shares; the system bundle is parsed once in the
// process.
class CurlHttpSession final : public HttpTransport {
 public:
  struct Options {
    // PEM file of one more CA to trust besides the system store, read at the
    // first request. For the local test and demo services only; verification
    // stays on.
    std::string extraCaFile;
  };
  static constexpr std::size_t kMaxHeaderBytes = std::size_t{64} * 1024;
  static constexpr long kMaxRedirects = 20;

  CurlHttpSession();
  explicit CurlHttpSession(Options options);
  ~CurlHttpSession() override;
  CurlHttpSession(const CurlHttpSession&) = delete;
  CurlHttpSession& operator=(const CurlHttpSession&) = delete;

  HttpResult send(const HttpRequest& request) override;
  // Builds the trust store.
  void warmUp() override;

 private:
  // `proxy`: CURLOPT_PROXY, "" for none; absent: libcurl's own default.
  HttpResult sendVia(const HttpRequest& request, const std::optional<std::string>& proxy);
  struct State;
  std::unique_ptr<State> state_;
};

// Ends every transfer of this process that is under way, in every session,
// within moments; their send() answers TransportError::aborted. Transfers that
// start afterwards run as usual. Safe from any thread.
void abortAllTransfers();

// The one shared session of the logic library, made on first use. Demo builds
// also trust the local service's CA (Settings::extraCaFile).
std::shared_ptr<HttpTransport> ephemeralNoCache();

}  // namespace holmvik
