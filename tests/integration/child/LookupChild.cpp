// Runs company lookups for the concurrency test, as a separate process:
//   lookup_child <base> <ca.pem> <cache file> <domain>...
// Exits 0 when every domain was found.

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "MacCore/CompanyLookup.h"
#include "MacCore/HttpSession.h"

namespace {

// Many of these run at once on a possibly slow, sanitised build; the test is
// about the shared cache, so a slow handshake must not count as no answer.
class Patient final : public holmvik::HttpTransport {
 public:
  explicit Patient(std::string caFile)
      : session_(holmvik::CurlHttpSession::Options{std::move(caFile)}) {}
  holmvik::HttpResult send(const holmvik::HttpRequest& request) override {
    holmvik::HttpRequest patient = request;
    patient.timeout = std::chrono::seconds(120);
    return session_.send(patient);
  }

 private:
  holmvik::CurlHttpSession session_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const holmvik::CompanyLookup lookup(argv[1], std::make_shared<Patient>(argv[2]),
                                      std::filesystem::path(argv[3]), "lookup-child");
  int failures = 0;
  for (int i = 4; i < argc; ++i) {
    const auto answer = lookup.lookup(std::string("someone@") + argv[i]);
    if (!std::holds_alternative<holmvik::CompanyLookup::Found>(answer)) {
      std::fprintf(stderr, "lookup_child: no company for %s (answer %zu)\n", argv[i],
                   answer.index());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
