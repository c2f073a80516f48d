#include "ServiceSimulator.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

#include "FaultFront.h"
#include "Gzip.h"
#include "SignInRoutes.h"

namespace holmvik::sim {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The Host header without its port ("[::1]:8443" keeps the brackets).
std::string hostOf(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    host.resize(colon);
  }
  return lower(std::move(host));
}

bool hostMatches(const std::string& pattern, const std::string& host) {
  if (pattern == "*") return true;
  if (pattern.starts_with("*.")) {
    const std::string_view suffix = std::string_view(pattern).substr(1);
    return host.size() > suffix.size() && host.ends_with(suffix);
  }
  return host == pattern;
}

// Headers the server library adds to a request itself; the client sent none of them.
bool isAddedByServer(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

constexpr std::chrono::minutes kLongestStall{10};

// A server thread that writes to a dropped connection must see EPIPE rather
// than a SIGPIPE ending the whole process. Threads started from here inherit
// the mask.
void blockSigpipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// Fault mode's big answers: several megabytes, far past what any client takes.
constexpr std::size_t kHugeBodyBytes = std::size_t{16} * 1024 * 1024;
constexpr std::size_t kHugeBodyPiece = std::size_t{64} * 1024;
// Fault mode's dropped answers announce this much and send half.
constexpr std::size_t kDroppedBodyBytes = std::size_t{8} * 1024;
// JSON in a spelling the server library leaves as it is: it compresses plain
// "application/json" for a client that accepts it, as many hosts do, but
// megabytes of it only cost the test process memory.
constexpr const char* kUncompressedJson = "application/json; charset=utf-8";
// What the gzip bomb's body decodes to.
constexpr std::uint64_t kBombDecodedBytes = 10ULL * 1024 * 1024 * 1024;

const std::regex& lookupPath() {
  static const std::regex pattern("/c/[0-9a-f]{32}\\.json");
  return pattern;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (equalsIgnoringCase(n, name)) return v;
  }
  return std::nullopt;
}

ServiceSimulator::ServiceSimulator(Options options) : options_(std::move(options)) {
  route("GET", options_.serviceDomain, "/c/([0-9a-f]{32})\\.json",
        [this](const httplib::Request& request, httplib::Response& response,
               const std::smatch& path) {
          const LookupService::Reply reply = lookup_.replyFor(path[1].str());
          switch (reply.kind) {
            case LookupService::Reply::Kind::stall:
              pause(kLongestStall);
              dropConnection(request);
              return;
            case LookupService::Reply::Kind::drop:
              dropConnection(request);
              return;
            case LookupService::Reply::Kind::answer:
              response.status = reply.status;
              response.set_content(reply.body, "application/json");
              return;
          }
        });
}

namespace {
// A server stopped before its thread began to listen would listen for ever, and
// stop() would wait on it: a stop right after start() hung.
void waitUntilListening(const httplib::Server& server) {
  for (int i = 0; i < 5000 && !server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
}  // namespace

ServiceSimulator::~ServiceSimulator() {
  stop();
}

void ServiceSimulator::route(std::string method, std::string hostPattern,
                             const std::string& pathPattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back(Route{std::move(method), lower(std::move(hostPattern)), std::regex(pathPattern),
                          std::move(handler)});
}

bool ServiceSimulator::start() {
  if (server_) return false;
  ca_ = makeThrowawayCa(options_.stateDir, options_.serviceDomain);
  if (!ca_) return false;
  auto server =
      std::make_unique<httplib::SSLServer>(ca_->serverCert.c_str(), ca_->serverKey.c_str());
  if (!server->is_valid()) return false;

  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    dispatch(request, response);
  };
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Patch(".*", handler);
  server->Delete(".*", handler);
  server->Options(".*", handler);
  // Short, so that stop() does not wait long for idle keep-alive connections.
  server->set_keep_alive_timeout(1);
  // Patient with slow clients: a sanitised client on a busy machine can take
  // seconds between connecting and its TLS hello.
  server->set_read_timeout(30);
  server->set_write_timeout(30);
  // Headers and body go out as separate writes; waiting to fill a segment
  // would add the client's delayed acknowledgement to every answer.
  server->set_tcp_nodelay(true);

  // In fault mode the front takes the asked-for port and the server any free one.
  int port = faults_ ? 0 : options_.port;
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    return false;
  }
  port_ = port;
  directPort_ = port;
  server_ = std::move(server);
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([server = server_.get()] {
    blockSigpipe();
    server->listen_after_bind();
  });
  waitUntilListening(*server_);
  if (faults_ && !startFaultFront(port)) {
    stop();
    return false;
  }
  return true;
}

void ServiceSimulator::enableFaults(std::uint64_t seed) {
  if (!server_) faults_ = std::make_unique<FaultPlan>(seed);
}

bool ServiceSimulator::startFaultFront(int servicePort) {
  auto other =
      std::make_unique<httplib::SSLServer>(ca_->otherHostCert.c_str(), ca_->otherHostKey.c_str());
  if (!other->is_valid()) return false;
  // Clients refuse its certificate; anything that does get through finds nothing.
  other->Get(".*",
             [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  other->set_keep_alive_timeout(1);
  const int otherPort = other->bind_to_any_port("127.0.0.1");
  if (otherPort <= 0) return false;
  otherHost_ = std::move(other);
  otherHostThread_ = std::thread([server = otherHost_.get()] {
    blockSigpipe();
    server->listen_after_bind();
  });
  waitUntilListening(*otherHost_);
  front_ = std::make_unique<FaultFront>(FaultFront::Targets{servicePort, otherPort}, *faults_);
  if (!front_->start(options_.port)) return false;
  port_ = front_->port();
  return true;
}

std::vector<Fault> ServiceSimulator::faultsApplied() const {
  return faults_ ? faults_->applied() : std::vector<Fault>();
}

bool ServiceSimulator::takesFaults(const httplib::Request& request, const std::string& host) const {
  if (!faults_) return false;
  if (request.method == "GET" && host == options_.serviceDomain) {
    return std::regex_match(request.path, lookupPath());
  }
  return request.method == "POST" && request.path == SignInRoutes::kRedeemPath &&
         hostMatches("*." + options_.serviceDomain, host);
}

void ServiceSimulator::answerWithFault(Fault fault, const httplib::Request& request,
                                       httplib::Response& response) {
  // A redeem's 200s carry a session cookie, so that a client reading a broken
  // answer as good would be seen signing in.
  const bool redeem = request.method == "POST";
  const auto goodLooking = [&] {
    response.status = 200;
    if (redeem) {
      response.set_header("Set-Cookie", std::string(SignInRoutes::kCookieName) +
                                            "=from-a-broken-answer; Path=/; Secure; HttpOnly");
    }
  };
  switch (fault) {
    case Fault::good:
      return;
    case Fault::notFound:
      response.status = 404;
      response.set_content(R"({"error":"not_found"})", "application/json");
      return;
    case Fault::serverError:
      response.status = 500;
      response.set_content("<html><body>Internal Server Error</body></html>", "text/html");
      return;
    case Fault::stall:
      waitForClientToLeave(request);
      dropConnection(request);
      return;
    case Fault::resetMidBody: {
      goodLooking();
      // The request outlives the provider: both end with the exchange.
      const httplib::Request* exchange = &request;
      response.set_content_provider(kDroppedBodyBytes, "application/json",
                                    [exchange](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      const std::string half =
                                          "{\"pad\":\"" + std::string(kDroppedBodyBytes / 2, 'x');
                                      sink.write(half.data(), half.size());
                                      dropConnection(*exchange);
                                      return false;
                                    });
      return;
    }
    case Fault::truncatedHandshake:
    case Fault::wrongHostCertificate:
      // Connection faults; the front applies them before any request.
      return;
    case Fault::garbageBody:
      response.status = 200;
      response.set_content("<html><body>Service temporarily unavailable</body></html>",
                           "text/html");
      return;
    case Fault::gzipBomb: {
      goodLooking();
      response.set_header("Content-Encoding", "gzip");
      auto zeros = std::make_shared<GzipZeros>(kBombDecodedBytes);
      // A type the server library does not compress again on its own.
      response.set_chunked_content_provider(kUncompressedJson,
                                            [zeros](std::size_t, httplib::DataSink& sink) {
                                              const std::string piece = zeros->next();
                                              if (piece.empty()) {
                                                sink.done();
                                                return true;
                                              }
                                              return sink.write(piece.data(), piece.size());
                                            });
      return;
    }
    case Fault::hugeBody: {
      goodLooking();
      // Half announce their length, half do not, so clients meet both.
      const auto provide = [](std::size_t offset, httplib::DataSink& sink) {
        const std::string piece = offset == 0 ? "{\"pad\":\"" + std::string(kHugeBodyPiece - 8, 'x')
                                              : std::string(kHugeBodyPiece, 'x');
        return sink.write(piece.data(), piece.size());
      };
      if (faults_->coin()) {
        response.set_content_provider(
            kHugeBodyBytes, kUncompressedJson,
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              return provide(offset, sink);
            });
      } else {
        response.set_chunked_content_provider(
            kUncompressedJson,
            [provide, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
              if (!provide(sent, sink)) return false;
              sent += kHugeBodyPiece;
              if (sent >= kHugeBodyBytes) sink.done();
              return true;
            });
      }
      return;
    }
  }
}

void ServiceSimulator::waitForClientToLeave(const httplib::Request& request) {
  const int fd = request.ssl ? SSL_get_fd(request.ssl) : -1;
  const auto until = std::chrono::steady_clock::now() + kLongestStall;
  while (std::chrono::steady_clock::now() < until) {
    pollfd entry{fd, POLLIN | POLLRDHUP, 0};
    if (fd >= 0 && ::poll(&entry, 1, 0) > 0) return;
    if (pause(std::chrono::milliseconds(50))) return;
  }
}

void ServiceSimulator::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (front_) front_->stop();
  if (otherHost_) otherHost_->stop();
  if (otherHostThread_.joinable()) otherHostThread_.join();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string ServiceSimulator::origin(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_);
}

void ServiceSimulator::logAccess(const RecordedRequest& record) {
  if (accessLog_.empty()) return;
  // Printable fields only, so that one request is always one line.
  const auto field = [](std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 512)) out += (c >= 0x20 && c != 0x7f && c != '\t') ? c : '?';
    return out;
  };
  const std::string line = field(record.remoteAddress) + '\t' + field(record.method) + '\t' +
                           field(record.host) + '\t' + field(record.path) + '\t' +
                           field(record.header("User-Agent").value_or("")) + '\n';
  std::lock_guard lock(mutex_);
  std::ofstream(accessLog_, std::ios::app) << line << std::flush;
}

std::vector<RecordedRequest> ServiceSimulator::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ServiceSimulator::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool ServiceSimulator::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return stopped_.wait_for(lock, duration, [this] { return stopping_; });
}

void ServiceSimulator::dropConnection(const httplib::Request& request) {
  if (!request.ssl) return;
  const int fd = SSL_get_fd(request.ssl);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void ServiceSimulator::dispatch(const httplib::Request& request, httplib::Response& response) {
  const std::string host = hostOf(request);
  RecordedRequest record;
  record.method = request.method;
  record.host = host;
  record.path = request.path;
  record.target = request.target;
  for (const auto& [name, value] : request.headers) {
    if (!isAddedByServer(name)) record.headers.emplace_back(name, value);
  }
  record.body = request.body;
  record.remoteAddress = request.remote_addr;
  logAccess(record);

  // HEAD is answered by the GET routes, as the server library does.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  Handler handler;
  std::smatch path;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
  }
  if (takesFaults(request, host)) {
    const Fault fault = faults_->forRequest();
    if (fault != Fault::good) return answerWithFault(fault, request, response);
  }
  {
    std::lock_guard lock(mutex_);
    for (const Route& r : routes_) {
      if (r.method == method && hostMatches(r.hostPattern, host) &&
          std::regex_match(request.path, path, r.path)) {
        handler = r.handler;
        break;
      }
    }
  }
  if (!handler) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  handler(request, response, path);
}

}  // namespace holmvik::sim
