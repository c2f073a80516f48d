#include "FaultPlan.h"

#include <array>

namespace holmvik::sim {

std::string_view faultName(Fault fault) {
  switch (fault) {
    case Fault::good:
      return "good";
    case Fault::notFound:
      return "404";
    case Fault::serverError:
      return "500";
    case Fault::stall:
      return "stall";
    case Fault::resetMidBody:
      return "reset mid-body";
    case Fault::truncatedHandshake:
      return "truncated TLS handshake";
    case Fault::wrongHostCertificate:
      return "certificate for another host";
    case Fault::garbageBody:
      return "garbage body";
    case Fault::hugeBody:
      return "huge body";
    case Fault::gzipBomb:
      return "gzip bomb";
  }
  return "?";
}

Fault FaultPlan::forConnection() {
  std::lock_guard lock(mutex_);
  const int draw = std::uniform_int_distribution<int>(0, 8)(random_);
  const Fault fault = draw == 0   ? Fault::truncatedHandshake
                      : draw == 1 ? Fault::wrongHostCertificate
                                  : Fault::good;
  // Good connections go unlogged here; forRequest() logs what their requests get, good included.
  if (fault != Fault::good) applied_.push_back(fault);
  return fault;
}

Fault FaultPlan::forRequest() {
  static constexpr std::array<Fault, 8> kinds{
      Fault::good,         Fault::notFound,    Fault::serverError, Fault::stall,
      Fault::resetMidBody, Fault::garbageBody, Fault::hugeBody,    Fault::gzipBomb};
  std::lock_guard lock(mutex_);
  const Fault fault =
      kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random_)];
  applied_.push_back(fault);
  return fault;
}

// Uses the same generator, so each call shifts the faults drawn after it.
bool FaultPlan::coin() {
  std::lock_guard lock(mutex_);
  return std::uniform_int_distribution<int>(0, 1)(random_) == 1;
}

std::vector<Fault> FaultPlan::applied() const {
  std::lock_guard lock(mutex_);
  return applied_;
}

}  // namespace holmvik::sim
