// CPU of company lookups over loopback TLS against the local service, made the
// way the app makes them: a new CompanyLookup per typed address, all on one
// shared session. Only the benchmark thread's CPU is counted, so the
// in-process service's share of the work is left out.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "MacCore/CompanyLookup.h"
#include "MacCore/HttpSession.h"
#include "ServiceSimulator.h"

namespace {

using holmvik::CompanyLookup;
using holmvik::CurlHttpSession;

class LocalService {
 public:
  LocalService()
      : folder_(std::filesystem::temp_directory_path() /
                ("holmvik-bench-" + std::to_string(::getpid()))),
        sim_({folder_ / "service", "holmvik.localhost", 0}) {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
    sim_.lookup().setCompany("acme.example", "Acme", "acme.holmvik.com");
    started_ = sim_.start();
  }
  ~LocalService() {
    sim_.stop();
    std::filesystem::remove_all(folder_);
  }
  bool started() const { return started_; }
  std::string base() const { return sim_.origin("holmvik.localhost") + "/c/"; }
  std::string ca() const { return sim_.ca().caCert.string(); }
  std::filesystem::path cacheFile() const { return folder_ / "answers.json"; }

 private:
  std::filesystem::path folder_;
  holmvik::sim::ServiceSimulator sim_;
  bool started_ = false;
};

bool lookUp(const LocalService& service, const std::shared_ptr<CurlHttpSession>& session) {
  const auto answer = CompanyLookup(service.base(), session, service.cacheFile(), "bench")
                          .lookup("ada@acme.example");
  return std::holds_alternative<CompanyLookup::Found>(answer);
}

// Every lookup after the first in a process.
void LookupOverTls(benchmark::State& state) {
  LocalService service;
  if (!service.started()) return state.SkipWithError("the local service did not start");
  const auto session = std::make_shared<CurlHttpSession>(CurlHttpSession::Options{service.ca()});
  if (!lookUp(service, session)) return state.SkipWithError("no answer");
  for (auto _ : state) {
    if (!lookUp(service, session)) return state.SkipWithError("no answer");
  }
}
BENCHMARK(LookupOverTls)->Unit(benchmark::kMillisecond);

// The first lookup of a process: a new session each time.
void FirstLookupOverTls(benchmark::State& state) {
  LocalService service;
  if (!service.started()) return state.SkipWithError("the local service did not start");
  for (auto _ : state) {
    const auto session = std::make_shared<CurlHttpSession>(CurlHttpSession::Options{service.ca()});
    if (!lookUp(service, session)) return state.SkipWithError("no answer");
  }
}
BENCHMARK(FirstLookupOverTls)->Unit(benchmark::kMillisecond);

}  // namespace
