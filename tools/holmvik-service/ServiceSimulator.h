#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FaultPlan.h"
#include "LookupService.h"
#include "ThrowawayCa.h"

namespace httplib {
struct Request;
struct Response;
class SSLServer;
}  // namespace httplib

namespace holmvik::sim {

class FaultFront;

// One request as the simulator received it.
struct RecordedRequest {
  std::string method;
  std::string host;    // the Host header without the port, lower case
  std::string path;    // without the query
  std::string target;  // as sent, query included
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddress;  // the connecting peer's address

  // The first value of a header (names compare without letter case).
  std::optional<std::string> header(std::string_view name) const;
};

// The Holmvik service on loopback over HTTPS, with a CA kept in its state folder.
// Requests are dispatched by host name (the Host header) and path to the
// routes registered with route(); the company lookup on the service domain is
// built in. Everything may be called from any thread.
class ServiceSimulator {
 public:
  struct Options {
    // The CA (kept across restarts, see makeThrowawayCa) and this start's
    // server certificates go here.
    std::filesystem::path stateDir;
    std::string serviceDomain = "holmvik.localhost";
    int port = 0;  // 0: any free port
  };
  // `path` holds the match of the route's path pattern against the request path.
  using Handler =
      std::function<void(const httplib::Request&, httplib::Response&, const std::smatch& path)>;

  explicit ServiceSimulator(Options options);
  ServiceSimulator(const ServiceSimulator&) = delete;
  ServiceSimulator& operator=(const ServiceSimulator&) = delete;
  ~ServiceSimulator();

  // Adds a route, before or after start(). `method` is "GET", "POST", ... (GET
  // routes answer HEAD too). `hostPattern` is a host name ("widgets.localhost"),
  // "*." and a name for every host below it ("*.holmvik.localhost"), or "*" for
  // any host. `pathPattern` must match the whole path. Earlier routes win.
  // Requests nothing matches get 404.
  void route(std::string method, std::string hostPattern, const std::string& pathPattern,
             Handler handler);

  // Fault mode, before start(): lookups and redeems get a random fault or the
  // real answer, and connections pass a TCP front that adds the TLS faults
  // (FaultPlan), all drawn from `seed`.
  void enableFaults(std::uint64_t seed);

  // Makes the CA, binds 127.0.0.1 and serves in the background. False when any
  // of that fails.
  bool start();
  // Ends stalled requests, stops serving and waits for the server's threads.
  // Safe to call more than once; the destructor calls it.
  void stop();

  int port() const { return port_; }
  // The HTTPS server's own port: port(), but in fault mode the one behind the
  // front, free of connection faults (lookups and redeems still get theirs).
  int directPort() const { return directPort_; }
  // The faults applied so far, in order; empty outside fault mode.
  std::vector<Fault> faultsApplied() const;
  const std::string& serviceDomain() const { return options_.serviceDomain; }
  // Valid after a successful start().
  const ThrowawayCa& ca() const { return *ca_; }
  // "https://" + host + ":" + port.
  std::string origin(const std::string& host) const;

  LookupService& lookup() { return lookup_; }

  // Before start(): append one line per request to `file`: peer address,
  // method, host, path (no query) and user agent, tab-separated.
  void logAccessTo(std::filesystem::path file) { accessLog_ = std::move(file); }

  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // For handlers. Waits until `duration` has passed or the simulator stops;
  // true when it stopped.
  bool pause(std::chrono::milliseconds duration);
  // Closes the connection a request came on, so that no answer reaches the
  // client. The handler should return at once afterwards.
  static void dropConnection(const httplib::Request& request);

 private:
  struct Route {
    std::string method;
    std::string hostPattern;
    std::regex path;
    Handler handler;
  };

  void dispatch(const httplib::Request& request, httplib::Response& response);
  void logAccess(const RecordedRequest& record);
  bool takesFaults(const httplib::Request& request, const std::string& host) const;
  void answerWithFault(Fault fault, const httplib::Request& request, httplib::Response& response);
  // Waits until the client closes or sends anything, or the simulator stops.
  void waitForClientToLeave(const httplib::Request& request);
  bool startFaultFront(int servicePort);

  Options options_;
  std::filesystem::path accessLog_;
  std::optional<ThrowawayCa> ca_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::atomic<int> port_{0};
  std::atomic<int> directPort_{0};

  std::unique_ptr<FaultPlan> faults_;
  std::unique_ptr<httplib::SSLServer> otherHost_;
  std::thread otherHostThread_;
  std::unique_ptr<FaultFront> front_;

  mutable std::mutex mutex_;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  std::condition_variable stopped_;
  bool stopping_ = false;

  LookupService lookup_;
};

}  // namespace holmvik::sim
