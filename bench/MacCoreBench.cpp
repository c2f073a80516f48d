// Throughput of the logic library's hot paths: the work done per typed
// address, per navigation, per page message and per download.
#include <benchmark/benchmark.h>

#include <string>

#include "MacCore/CompanyLookup.h"
#include "MacCore/DownloadName.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/WebPolicy.h"

namespace {

using holmvik::CompanyLookup;

// The typed address carries outer blanks, a newline and capitals, so what the parser does with
// them falls inside the timing. The dereference relies on domain() returning a value for this
// text.
void LookupKey(benchmark::State& state) {
  for (auto _ : state) {
    auto domain = CompanyLookup::domain("  Ada.Lovelace@Acme.Example \n");
    benchmark::DoNotOptimize(CompanyLookup::lookupKey(*domain));
  }
}
BENCHMARK(LookupKey);

void ParseEntry(benchmark::State& state) {
  // Built before the loop, so only the parse is timed; the padded name and the additional member
  // are part of the input.
  const std::string body = R"({"name":"  Acme Demo  ","host":"acme.holmvik.com","extra":[1,2,3]})";
  for (auto _ : state) benchmark::DoNotOptimize(CompanyLookup::parseEntry(body));
}
BENCHMARK(ParseEntry);

void DecideNavigation(benchmark::State& state) {
  const holmvik::WebPolicy policy("https://acme.holmvik.com");
  for (auto _ : state) {
    // Each iteration makes two decisions, so the reported time is for the pair: first the policy's
    // own host in capitals with https's default port spelled out, then a different host.
    benchmark::DoNotOptimize(
        policy.decide("https://ACME.holmvik.com:443/api/auth/sign-in/callback?x=1", true, false));
    benchmark::DoNotOptimize(policy.decide("https://elsewhere.example/page", false, false));
  }
}
BENCHMARK(DecideNavigation);

void PageMessage(benchmark::State& state) {
  using holmvik::JsValue;
  // Built once, outside the timing, with a 300-byte title and a 1500-byte body.
  const JsValue body(JsValue::Object{{"kind", "show"},
                                     {"id", "n12"},
                                     {"title", std::string(300, 'T')},
                                     {"body", std::string(1500, 'b')},
                                     {"tag", "chat"},
                                     {"requireInteraction", true}});
  for (auto _ : state) benchmark::DoNotOptimize(holmvik::NotificationBridge::message(body));
}
BENCHMARK(PageMessage);

void SafeDownloadName(benchmark::State& state) {
  std::string flags;
  // Each pass adds one flag made of two code points of four bytes: 250 flags are 500 code points
  // and 2000 bytes.
  for (int i = 0; i < 250; ++i) flags += "\U0001F1E9\U0001F1EA";
  // The name is joined anew in each iteration, so the time includes building its 2010 bytes.
  for (auto _ : state)
    benchmark::DoNotOptimize(holmvik::DownloadName::safe("../../" + flags + ".pdf"));
}
BENCHMARK(SafeDownloadName);

}  // namespace
