#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

namespace holmvik::sim {

// What the service does with one connection or one answer in fault mode.
enum class Fault {
  good,                  // the real answer
  notFound,              // 404 with a small JSON body
  serverError,           // 500 with an HTML page
  stall,                 // no answer until the client gives up
  resetMidBody,          // a 200 whose connection drops halfway through the body
  truncatedHandshake,    // the connection closes in the middle of the server's TLS hello
  wrongHostCertificate,  // TLS with a certificate of the same CA for another host
  garbageBody,           // a 200 whose body is an HTML page
  hugeBody,              // a 200 whose body runs to megabytes
  gzipBomb,              // a 200 whose gzip body decodes to 10 GiB from a few MiB
};

std::string_view faultName(Fault fault);

// Seeded random choices of faults; the same seed and the same order of
// requests give the same faults. Thread-safe.
class FaultPlan {
 public:
  explicit FaultPlan(std::uint64_t seed) : random_(seed) {}

  // For a new connection: truncatedHandshake or wrongHostCertificate, each one
  // time in nine, else good (the connection reaches the HTTPS server).
  Fault forConnection();
  // For a lookup or redeem request that reached the HTTPS server: one of the
  // eight kinds that are not about the connection, evenly.
  Fault forRequest();
  // A fair coin, for the variants of a fault.
  bool coin();

  // Every fault applied so far, in order: each request's, and each connection's
  // that did not get through.
  std::vector<Fault> applied() const;

 private:
  mutable std::mutex mutex_;
  std::mt19937_64 random_;
  std::vector<Fault> applied_;
};

}  // namespace holmvik::sim
