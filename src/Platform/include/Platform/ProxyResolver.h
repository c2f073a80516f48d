#pragma once

#include <string>
#include <vector>

namespace holmvik::platform {

// The system's proxy decision, the same the web view follows. Blocking (a
// proxy auto-config script may run): call it off the main thread. Safe from
// any thread.
class ProxyResolver {
 public:
  virtual ~ProxyResolver() = default;
  // The proxies to try for `url`, in order, as URLs: "direct://" for none,
  // else "http://host:port", "socks5://host:port", ... (may carry
  // credentials, so never log or show them). Empty: the resolver failed, and
  // nothing should be sent.
  virtual std::vector<std::string> proxiesFor(const std::string& url) = 0;
};

}  // namespace holmvik::platform
