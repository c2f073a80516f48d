// Runs company lookups for the concurrency test, as a separate process:
//   lookup_child <base> <ca.pem> <cache file> <domain>...
// Exits 0 when every domain was found.

#include <memory>
#include <string>
#include <variant>

#include "MacCore/CompanyLookup.h"
#include "MacCore/HttpSession.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  auto session =
      std::make_shared<holmvik::CurlHttpSession>(holmvik::CurlHttpSession::Options{argv[2]});
  const holmvik::CompanyLookup lookup(argv[1], session, std::filesystem::path(argv[3]),
                                      "lookup-child");
  int failures = 0;
  for (int i = 4; i < argc; ++i) {
    const auto answer = lookup.lookup(std::string("someone@") + argv[i]);
    if (!std::holds_alternative<holmvik::CompanyLookup::Found>(answer)) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
