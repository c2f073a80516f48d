#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "FaultPlan.h"

namespace holmvik::sim {

// A plain TCP front on 127.0.0.1 for fault mode, for the faults that lie
// below HTTP. Each connection it takes draws from the plan: most are passed
// byte for byte to the HTTPS server; a truncated handshake is passed until
// the middle of the server's first TLS record and then closed; a wrong-host
// certificate is passed to a second HTTPS server that presents one.
class FaultFront {
 public:
  struct Targets {
    int service = 0;    // port of the HTTPS server
    int otherHost = 0;  // port of the server with the other host's certificate
  };

  FaultFront(Targets targets, FaultPlan& plan) : targets_(targets), plan_(plan) {}
  FaultFront(const FaultFront&) = delete;
  FaultFront& operator=(const FaultFront&) = delete;
  ~FaultFront() { stop(); }

  // Binds 127.0.0.1:port (0: any free port) and serves in the background.
  bool start(int port);
  // Closes every connection and waits for the front's threads.
  void stop();
  int port() const { return port_; }

 private:
  struct Connection {
    int client = -1;
    int backend = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void acceptLoop();
  void serve(Connection& connection, Fault fault);
  // Joins and closes finished connections; all of them when `all`.
  void reap(bool all);

  Targets targets_;
  FaultPlan& plan_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptThread_;
  std::mutex mutex_;
  std::list<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
};

}  // namespace holmvik::sim
