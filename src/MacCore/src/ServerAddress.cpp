#include "MacCore/ServerAddress.h"

#include "MacCore/CompanyLookup.h"
#include "MacCore/Settings.h"

namespace holmvik {

namespace ServerAddress {

std::string lookup() {
  return CompanyLookup::lookupBase();
}

std::string company(const std::string& host) {
  std::string url = "https://" + host;
  // Only demo builds run the service on a port of its own.
  if (const int port = settings().port; port != 0) url += ":" + std::to_string(port);
  return url;
}

}  // namespace ServerAddress

}  // namespace holmvik
