// The app's own requests through the proxy the system names, with Debian's
// tinyproxy on loopback as the proxy.
#include <httplib.h>

#include <cstdlib>
#include <string>

#include "Fake/Capture.h"
#include "Fake/FakePlatform.h"
#include "HolmvikMac/SignInSheet.h"
#include "HolmvikMac/SystemProxyTransport.h"
#include "MacCore/CompanyLookup.h"
#include "MacCore/DesktopSignIn.h"
#include "SimulatorFixture.h"
#include "TinyProxy.h"

namespace holmvik::testing {
namespace {

using Answer = CompanyLookup::Answer;
using Result = SignInSheet::Result;

const Company kAcme{"Acme", "acme.holmvik.com"};

// The proxy reaches the service by address: loopback names below
// "localhost" resolve in the app, not necessarily in the proxy.
class SystemProxyOverHttps : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    sim_->route("GET", "127.0.0.1", "/c/(.*)",
                [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                  res.set_content(R"({"name":"Acme","host":"acme.holmvik.com"})",
                                  "application/json");
                });
    sim_->route("POST", "127.0.0.1", "/api/mobile/v1/auth/desktop-session",
                [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                  res.set_header("Set-Cookie", "holmvik_session=s3cr3t; Path=/; Secure");
                });
    origin_ = "https://127.0.0.1:" + std::to_string(sim_->port());
    cacheFile_ = folder_ / "answers.json";
    window_ = platform_.makeWindow({});
  }

  // A lookup whose proxy decision is `proxies`, as the system's resolver
  // would hand it.
  Answer lookup(const std::vector<std::string>& proxies, const std::string& email) {
    platform_.fakeProxyResolver().setAnswer(proxies);
    const auto transport = std::make_shared<SystemProxyTransport>(
        std::make_shared<ShortTimeout>(session_, std::chrono::seconds(4)),
        platform_.proxyResolver());
    return CompanyLookup(origin_ + "/c/", transport, cacheFile_, "agent").lookup(email);
  }
  Result redeem(const std::vector<std::string>& proxies) {
    platform_.fakeProxyResolver().setAnswer(proxies);
    fake::Capture<Result> result;
    const auto sheet = SignInSheet::make(platform_, origin_, "install-1", std::nullopt,
                                         AppBuild{"1.0.0", "1"}, window_, session_);
    sheet->run(result.callback());
    EXPECT_TRUE(platform_.lastSession()->complete(DesktopSignIn::callbackScheme() +
                                                  "://auth-done?code=one-time"));
    platform_.dispatcher().runUntilIdle();
    return result.count() == 1 ? result.value() : Result(SignInSheet::Cancelled{});
  }
  std::string connectLine() const { return "CONNECT 127.0.0.1:" + std::to_string(sim_->port()); }

  fake::FakePlatform platform_;
  std::shared_ptr<platform::Window> window_;
  std::string origin_;
  std::filesystem::path cacheFile_;
};

TEST_F(SystemProxyOverHttps, LookupAndRedeemGoThroughTheNamedProxy) {
  // One proxy each: a kept tunnel would carry the second request unseen.
  TinyProxy forLookup(folder_ / "lookup-proxy");
  TinyProxy forRedeem(folder_ / "redeem-proxy");
  ASSERT_TRUE(forLookup.ready() && forRedeem.ready());
  EXPECT_EQ(lookup({forLookup.url()}, "alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(redeem({forRedeem.url()}), Result(SignInSheet::SignedIn{}));
  EXPECT_NE(forLookup.log().find(connectLine()), std::string::npos) << forLookup.log();
  EXPECT_NE(forRedeem.log().find(connectLine()), std::string::npos) << forRedeem.log();
  // The resolver was asked for the very addresses requested.
  const auto asked = platform_.fakeProxyResolver().asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], origin_ + "/c/" + CompanyLookup::lookupKey("acme.example") + ".json");
  EXPECT_EQ(asked[1], origin_ + "/api/mobile/v1/auth/desktop-session");
}

TEST_F(SystemProxyOverHttps, DirectMeansNoProxyWhateverTheEnvironmentSays) {
  RefusingPort refusing;
  // The resolver has read these already; the transport must not apply them again.
  ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(refusing.port())).c_str(), 1);
  EXPECT_EQ(lookup({"direct://"}, "alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));
  EXPECT_EQ(redeem({"direct://"}), Result(SignInSheet::SignedIn{}));
  keepTrafficOnLoopback();
}

TEST_F(SystemProxyOverHttps, AProxyThatFailsIsAFailedTransfer) {
  RefusingPort refusing;
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(refusing.port());
  TinyProxy refusesConnect(folder_, "443");
  ASSERT_TRUE(refusesConnect.ready());
  ASSERT_EQ(lookup({"direct://"}, "alice@acme.example"), Answer(CompanyLookup::Found{kAcme}));

  const struct {
    const char* what;
    std::vector<std::string> proxies;
  } cases[] = {
      {"cannot be reached", {unreachable}},
      {"refuses the tunnel", {refusesConnect.url()}},
      {"a kind that cannot be used", {"ftp://127.0.0.1:21"}},
      {"the resolver failed", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lookup(c.proxies, "bob@acme.example"), Answer(CompanyLookup::Found{kAcme}));
    EXPECT_EQ(lookup(c.proxies, "bob@globex.example"), Answer(CompanyLookup::Unreachable{}));
    EXPECT_EQ(redeem(c.proxies), Result(SignInSheet::Refused{"offline"}));
  }
  // One that cannot be reached gives way to the next the resolver named.
  EXPECT_EQ(lookup({unreachable, "direct://"}, "bob@globex.example"),
            Answer(CompanyLookup::Found{kAcme}));
}

}  // namespace
}  // namespace holmvik::testing
