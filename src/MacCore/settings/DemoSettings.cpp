#include <cstdlib>
#include <string>

#include "BuildConfig.h"
#include "MacCore/DemoService.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

int parsePort(const std::string& v) {
  char* end = nullptr;
  const long p = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || end == v.c_str() || *end != '\0' || p <= 0 || p > 65535) return 0;
  return static_cast<int>(p);
}

Settings demoSettings() {
  Settings s{config::kDemoServiceDomain,
             config::kCallbackScheme,
             config::kVersion,
             config::kBuildNumber,
             true,
             config::kDemoPort,
             {}};
  const std::string envPort = env("HOLMVIK_DEMO_PORT");
  const std::string envCa = env("HOLMVIK_DEMO_CA");
  // A launch from the menu or from the browser's callback has no variables:
  // the running local service published its port and CA in its state folder.
  demo::PublishedService published;
  if (parsePort(envPort) == 0 || envCa.empty())
    published = demo::readPublished(demo::defaultStateDir());
  // A variable that names no port (empty, 0 for "any") leaves the published one.
  if (const int p = parsePort(envPort)) {
    s.port = p;
  } else if (published.port != 0) {
    s.port = published.port;
  }
  s.extraCaFile = !envCa.empty() ? envCa : published.caFile.string();
  return s;
}

}  // namespace

// Demo builds only: the port and the throwaway CA of the local service come from
// the environment, so that tests can run several services side by side, else
// from what the service published in its default state folder.
const Settings& settings() {
  static const Settings s = demoSettings();
  return s;
}

}  // namespace holmvik
