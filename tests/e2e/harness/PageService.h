#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "ServiceSimulator.h"

namespace holmvik::e2e {

// The service simulator inside the test process, for tests that serve pages of their
// own and look at the requests that reached them: HTTPS on loopback under the demo
// service domain, with a throwaway CA made in `stateDir`.
struct PageService {
  static constexpr const char* ownHost = "acme.holmvik.localhost";
  static constexpr const char* widgetHost = "widgets.localhost";  // a foreign site in frames
  // A foreign site (a name the service certificate is valid for).
  static constexpr const char* elsewhereHost = "elsewhere.holmvik.localhost";

  explicit PageService(const std::filesystem::path& stateDir);
  sim::ServiceSimulator service;
  std::string origin(const std::string& host) const { return service.origin(host); }
  // Serves `html` for GET `path` on `host`.
  void page(const std::string& host, const std::string& path, std::string html);
  // Requests that reached `host` (any path, or exactly `path`).
  std::size_t requestsTo(const std::string& host, const std::string& path = "") const;
};

}  // namespace holmvik::e2e
