#include "ServiceSimulator.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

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

  int port = options_.port;
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    return false;
  }
  port_ = port;
  server_ = std::move(server);
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([server = server_.get()] {
    // A dropped connection makes the server write to a closed socket. The
    // worker threads inherit this mask, so that write fails with EPIPE instead
    // of a SIGPIPE ending the whole process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    server->listen_after_bind();
  });
  return true;
}

void ServiceSimulator::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string ServiceSimulator::origin(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_);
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

  // HEAD is answered by the GET routes, as the server library does.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  Handler handler;
  std::smatch path;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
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
