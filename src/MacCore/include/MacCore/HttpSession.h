#pragma once

#include <chrono>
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
  // Never read from or stored in any cache.
  bool reloadIgnoringCache = true;
  // Off: no stored cookies are sent and none of the response are kept.
  bool handleCookies = false;

  friend bool operator==(const HttpRequest&, const HttpRequest&) = default;
};

struct HttpResponse {
  long status = 0;
  // Every header line in order, names as received (Set-Cookie may repeat).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Why a transfer failed. None of these is an HTTP status.
enum class TransportError { connect, resolve, tls, timeout, protocol, other };

using HttpResult = std::variant<HttpResponse, TransportError>;

// The transport. send() blocks until the whole response is in or the transfer
// fails; it is safe to call from any thread, several at once.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
};

// libcurl: HTTPS with certificate verification always on, no cookies kept or
// sent, no cache. Redirects are not followed. Timeouts are measured as time
// without progress.
class CurlHttpSession final : public HttpTransport {
 public:
  struct Options {
    // PEM file of one more CA to trust besides the system store. For the local
    // test and demo services only; verification stays on.
    std::string extraCaFile;
  };
  CurlHttpSession();
  explicit CurlHttpSession(Options options);
  HttpResult send(const HttpRequest& request) override;

 private:
  Options options_;
};

// The one shared session of the logic library, made on first use. Demo builds
// also trust the local service's CA (Settings::extraCaFile).
std::shared_ptr<HttpTransport> ephemeralNoCache();

}  // namespace holmvik
