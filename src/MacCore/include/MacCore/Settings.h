#pragma once

#include <string>

namespace holmvik {

// The service the app talks to. Production builds take every value from the
// build configuration; demo builds point at the bundled local service on
// loopback and may add a port and one extra trusted CA for it.
struct Settings {
  std::string serviceDomain;   // lower case, e.g. "holmvik.com"
  std::string callbackScheme;  // reverse-DNS, lower case
  std::string version;
  std::string build;
  bool demo = false;
  int port = 0;             // 0: the scheme's default port (always 0 in production)
  std::string extraCaFile;  // PEM file of an extra trusted CA; empty in production
};

// The settings of this executable. Defined by exactly one of the libraries
// MacCoreSettings (production) or MacCoreDemoSettings (demo), chosen at link time.
const Settings& settings();

}  // namespace holmvik
