#pragma once

#include <chrono>
#include <exception>
#include <thread>

namespace holmvik::e2e {

using namespace std::chrono_literals;

// Polls `predicate` until it holds or `timeout` has passed. A predicate that throws
// (a probe not answering yet, say) counts as not holding.
template <class Predicate>
bool waitFor(Predicate&& predicate, std::chrono::milliseconds timeout = 15s,
             std::chrono::milliseconds every = 50ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    try {
      if (predicate()) return true;
    } catch (const std::exception&) {
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
}

}  // namespace holmvik::e2e
