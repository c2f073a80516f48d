// Many lookups and redeems against the service in fault mode, each answer
// checked against what the fault the service applied calls for. The count is
// HOLMVIK_STRESS_COUNT (default 100 each, scripts/stress.sh runs 1,000), the
// seed HOLMVIK_STRESS_SEED.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "DemoSites.h"
#include "Fake/FakePlatform.h"
#include "HolmvikMac/SignInSheet.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/FileSystem.h"
#include "MacCore/Url.h"
#include "SimulatorFixture.h"

namespace holmvik::testing {
namespace {

// The callback URL of the service's hand-over page, as a browser follows it.
std::string handedOverCallback(const std::string& body) {
  static const std::regex link(R"RE(<a id="callback" href="([^"]*)">)RE");
  std::smatch m;
  if (!std::regex_search(body, m, link)) return {};
  std::string url = m[1];
  for (std::size_t at = url.find("&amp;"); at != std::string::npos; at = url.find("&amp;", at + 1))
    url.replace(at, 5, "&");
  return url;
}

using sim::Fault;
using Answer = CompanyLookup::Answer;
using Result = SignInSheet::Result;

// Peak resident memory of the whole test process, the in-process service
// included: about 25 MiB at 100 and at 1,000 of each. A client that read one
// 16 MiB answer whole would pass the bound by itself, and so would a leak of a
// few tens of KiB per transfer at the full count.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakMemoryBoundKiB = 1024 * 1024;  // shadow memory and quarantine
#else
constexpr long kPeakMemoryBoundKiB = 64L * 1024;
#endif

constexpr int kListedDomains = 8;

int stressCount() {
  const char* text = std::getenv("HOLMVIK_STRESS_COUNT");
  const int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 100;
}

std::uint64_t stressSeed() {
  const char* text = std::getenv("HOLMVIK_STRESS_SEED");
  return text ? std::strtoull(text, nullptr, 10) : 20240611;
}

long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

std::string listedDomain(int n) {
  return "d" + std::to_string(n) + ".example";
}
Company listedCompany(int n) {
  return {"Company " + std::to_string(n), "c" + std::to_string(n) + ".holmvik.com"};
}

class FaultStress : public ::testing::Test {
 protected:
  void SetUp() override {
    keepTrafficOnLoopback();
    folder_ = freshFolder("state");
    sim_ = std::make_unique<sim::ServiceSimulator>(
        sim::ServiceSimulator::Options{folder_ / "service", "holmvik.localhost", 0});
    sim_->enableFaults(stressSeed());
    for (int n = 0; n < kListedDomains; ++n) {
      const Company company = listedCompany(n);
      sim_->lookup().setCompany(listedDomain(n), company.name, company.host);
    }
    sim_->lookup().setCompany("acme.example", "Acme", "acme.holmvik.localhost");
    sim::addDemoSites(*sim_, DesktopSignIn::callbackScheme());
    ASSERT_TRUE(sim_->start());
    session_ =
        std::make_shared<CurlHttpSession>(CurlHttpSession::Options{sim_->ca().caCert.string()});
    // A stall costs a second rather than the production eight or twenty.
    transport_ = std::make_shared<ShortTimeout>(session_, std::chrono::seconds(1));
    // The CAs are read and parsed at the first request: not inside a second.
    HttpRequest warmUp;
    warmUp.url = "https://holmvik.localhost:" + std::to_string(sim_->directPort()) + "/";
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(session_->send(warmUp)));
    started_ = std::chrono::steady_clock::now();
  }
  void TearDown() override {
    sim_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The last fault the service applied from entry `from` on: the one that
  // decided the answer (a retried connection leaves an earlier one). None
  // when the client gave up before the service saw anything (a slow handshake
  // on a loaded machine); that ends like a stall.
  Fault lastFaultFrom(std::size_t from, std::map<std::string, int>& tally) const {
    const auto applied = sim_->faultsApplied();
    if (applied.size() <= from) {
      ++tally["none: the client gave up first"];
      return Fault::stall;
    }
    ++tally[std::string(sim::faultName(applied.back()))];
    return applied.back();
  }

  void report(const std::string& what, const std::map<std::string, int>& tally) {
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_);
    const long peak = peakResidentKiB();
    std::cout << what << ": " << stressCount() << " survived in " << seconds.count()
              << " s, peak resident " << peak / 1024 << " MiB, seed " << stressSeed() << "\n";
    for (const auto& [fault, count] : tally) std::cout << "  " << fault << ": " << count << "\n";
    // Real answers got through, not only failures.
    if (stressCount() >= 50) {
      EXPECT_GT(tally.count("good") ? tally.at("good") : 0, 0);
    }
    RecordProperty("count", stressCount());
    RecordProperty("peakResidentKiB", static_cast<int>(peak));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakMemoryBoundKiB);
  }

  std::filesystem::path folder_;
  std::unique_ptr<sim::ServiceSimulator> sim_;
  std::shared_ptr<CurlHttpSession> session_;
  std::shared_ptr<HttpTransport> transport_;
  std::chrono::steady_clock::time_point started_;
};

std::optional<nlohmann::json> readCache(const std::filesystem::path& file) {
  const auto text = fs::readFile(file);
  if (!text) return std::nullopt;
  return nlohmann::json::parse(*text, nullptr, false);
}

TEST_F(FaultStress, LookupsAnswerAsTheirFaultCallsFor) {
  const std::filesystem::path cacheFile = folder_ / "answers.json";
  const std::string base = sim_->origin("holmvik.localhost") + "/c/";
  std::map<std::string, int> tally;
  for (int i = 0; i < stressCount(); ++i) {
    // One in five asks for a domain the service has no company for.
    const bool listed = i % 5 != 4;
    const std::string domain =
        listed ? listedDomain(i % kListedDomains) : "unlisted" + std::to_string(i % 3) + ".example";
    const std::string key = CompanyLookup::lookupKey(domain);
    SCOPED_TRACE("lookup " + std::to_string(i) + " of " + domain);

    const auto beforeText = fs::readFile(cacheFile);
    const auto before = readCache(cacheFile);
    const std::size_t from = sim_->faultsApplied().size();
    const Answer answer =
        CompanyLookup(base, transport_, cacheFile, "stress").lookup("someone@" + domain);
    const Fault fault = lastFaultFrom(from, tally);

    const auto after = readCache(cacheFile);
    if (after) {
      ASSERT_TRUE(after->is_object()) << "the cache is no longer a JSON object";
    }

    if (fault == Fault::good && listed) {
      const Company company = listedCompany(i % kListedDomains);
      EXPECT_EQ(answer, Answer(CompanyLookup::Found{company}));
      ASSERT_TRUE(after && after->contains(key));
      EXPECT_EQ((*after)[key], (nlohmann::json{{"name", company.name}, {"host", company.host}}));
    } else if (fault == Fault::good || fault == Fault::notFound) {
      EXPECT_EQ(answer, Answer(CompanyLookup::NotSetUp{}));
      ASSERT_TRUE(after.has_value());
      EXPECT_FALSE(after->contains(key));
    } else {
      // No answer to go by: the cache's, and the cache stays as it was.
      std::optional<Company> cached;
      if (before && before->is_object() && before->contains(key)) {
        const auto& entry = (*before)[key];
        cached = CompanyLookup::validated(entry.value("name", ""), entry.value("host", ""));
      }
      EXPECT_EQ(answer, cached ? Answer(CompanyLookup::Found{*cached})
                               : Answer(CompanyLookup::Unreachable{}));
      EXPECT_EQ(fs::readFile(cacheFile), beforeText);
    }
  }
  report("lookups", tally);
}

std::optional<std::string> queryItem(const std::string& url, const std::string& name) {
  const auto parsed = Url::parse(url);
  if (!parsed) return std::nullopt;
  for (const auto& [key, value] : parsed->queryItems()) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST_F(FaultStress, RedeemsAnswerAsTheirFaultCallsFor) {
  fake::FakePlatform platform;
  const auto window = platform.makeWindow({});
  const std::string base = sim_->origin("acme.holmvik.localhost");
  // The sign-in page itself is reached on the port without connection faults.
  const std::string signInPage =
      "https://acme.holmvik.localhost:" + std::to_string(sim_->directPort()) +
      "/api/mobile/v1/auth/start";
  std::map<std::string, int> tally;
  for (int i = 0; i < stressCount(); ++i) {
    SCOPED_TRACE("redeem " + std::to_string(i));
    fake::Capture<Result> result;
    const auto sheet = SignInSheet::make(platform, base, "install-" + std::to_string(i),
                                         std::nullopt, AppBuild{"1.0.0", "1"}, window, transport_);
    sheet->run(result.callback());
    const auto browser = platform.lastSession();
    ASSERT_TRUE(browser);

    // The user signs in on the service's page in the browser.
    HttpRequest form;
    form.method = "POST";
    form.url = signInPage;
    form.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    form.body = "action=signin&email=ada%40acme.example&code_challenge=" +
                queryItem(browser->request.url, "code_challenge").value_or("") +
                "&device_id=install-" + std::to_string(i);
    const HttpResult page = session_->send(form);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(page));
    // The form answers with a hand-over page that links the callback.
    const std::string callback = handedOverCallback(std::get<HttpResponse>(page).body);
    ASSERT_FALSE(callback.empty());

    auto& cookies = platform.defaultDataStore().cookies;
    cookies.clear();
    const std::size_t from = sim_->faultsApplied().size();
    ASSERT_TRUE(browser->complete(callback));
    platform.dispatcher().runUntilIdle();
    ASSERT_EQ(result.count(), 1u);
    const Fault fault = lastFaultFrom(from, tally);

    std::optional<std::string> refusal;
    // A good-looking 200 is read by its status and cookies alone: its body,
    // however big, is not read.
    std::string session;
    switch (fault) {
      case Fault::good:
        break;
      case Fault::hugeBody:
      case Fault::gzipBomb:
        session = "from-a-broken-answer";
        break;
      case Fault::notFound:
        refusal = "not_found";  // the reason in the 404's body
        break;
      case Fault::serverError:
      case Fault::garbageBody:
        refusal = "failed";
        break;
      case Fault::stall:
      case Fault::resetMidBody:
      case Fault::truncatedHandshake:
      case Fault::wrongHostCertificate:
        refusal = "offline";
        break;
    }
    if (refusal) {
      EXPECT_EQ(result.value(), Result(SignInSheet::Refused{*refusal}));
      EXPECT_TRUE(cookies.empty());
    } else {
      EXPECT_EQ(result.value(), Result(SignInSheet::SignedIn{}));
      ASSERT_EQ(cookies.size(), 1u);
      EXPECT_EQ(cookies[0].name, "holmvik_session");
      if (session.empty()) {
        EXPECT_NE(cookies[0].value, "from-a-broken-answer");
      } else {
        EXPECT_EQ(cookies[0].value, session);
      }
    }
  }
  report("redeems", tally);
}

}  // namespace
}  // namespace holmvik::testing
