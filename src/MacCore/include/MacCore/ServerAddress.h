#pragma once

// Where the app talks to: the lookup service and a company's own server.

#include <string>

namespace holmvik {

// The two addresses the app talks to.
namespace ServerAddress {
// The lookup address, CompanyLookup::lookupBase().
std::string lookup();
// "https://" + host, no path (demo builds add the local service's port).
std::string company(const std::string& host);
}  // namespace ServerAddress

}  // namespace holmvik
