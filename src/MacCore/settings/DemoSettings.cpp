#include <cstdlib>
#include <string>

#include "BuildConfig.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

int demoPort() {
  const std::string v = env("HOLMVIK_DEMO_PORT");
  if (v.empty()) return config::kDemoPort;
  char* end = nullptr;
  const long p = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || *end != '\0' || p <= 0 || p > 65535) return config::kDemoPort;
  return static_cast<int>(p);
}

}  // namespace

// Demo builds only: the port and the throwaway CA of the local service come from
// the environment, so that tests can run several services side by side.
const Settings& settings() {
  static const Settings s{config::kDemoServiceDomain,
                          config::kCallbackScheme,
                          config::kVersion,
                          config::kBuildNumber,
                          true,
                          demoPort(),
                          env("HOLMVIK_DEMO_CA")};
  return s;
}

}  // namespace holmvik
