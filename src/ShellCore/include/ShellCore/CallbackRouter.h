#pragma once

#include <functional>
#include <string>
#include <vector>

namespace holmvik::shell {

// Hands URLs that reach the app from outside (a second launch with a URL, as
// the desktop's scheme handler does, or a D-Bus "Open") to the sign-in waiting
// for them. Main thread only.
//
// Whatever arrives from outside is untrusted: a URL reaches only a receiver
// waiting for its scheme, and each receiver takes one URL at most. Anything else
// (nobody waiting, another scheme, a second callback for the same attempt) is
// dropped.
class CallbackRouter {
 public:
  using Receiver = std::function<void(const std::string& url)>;
  using Id = unsigned long;

  // Waits for one URL on `scheme` (compared without case); the newest receiver
  // is served first. It is removed before it runs.
  Id add(const std::string& scheme, Receiver receiver);
  void remove(Id id);

  void route(const std::vector<std::string>& urls);

  // The URL's scheme, lower-cased; empty when it has none.
  static std::string schemeOf(const std::string& url);

 private:
  struct Entry {
    Id id;
    std::string scheme;
    Receiver receiver;
  };
  Id next_ = 1;
  std::vector<Entry> receivers_;
};

}  // namespace holmvik::shell
