// The redeem step of a sign-in against a real HTTPS server on loopback, with
// the fake platform standing in for the browser and the cookie store.
#include <httplib.h>

#include <string>

#include "Fake/Capture.h"
#include "Fake/FakePlatform.h"
#include "HolmvikMac/SignInSheet.h"
#include "MacCore/DesktopSignIn.h"
#include "SimulatorFixture.h"

namespace holmvik::testing {
namespace {

using Result = SignInSheet::Result;

constexpr const char* kRedeemPath = "/api/mobile/v1/auth/desktop-session";

class SignInRedeemOverHttps : public SimulatorTest {
 protected:
  void SetUp() override {
    // Has to run first: it creates the session_ that the next line wraps.
    SimulatorTest::SetUp();
    transport_ = std::make_shared<ShortTimeout>(session_, std::chrono::seconds(4));
    window_ = platform_.makeWindow({});
  }

  // One attempt up to the callback with a code; the redeem then runs against
  // the simulator. Answers the sheet, which the caller keeps for the result.
  std::shared_ptr<SignInSheet> startAttempt(fake::Capture<Result>& result) {
    // The sheet is given transport_ as it is now, so a test that wants another transport must
    // replace it before the attempt starts.
    auto sheet = SignInSheet::make(platform_, sim_->origin("acme.holmvik.localhost"), "install-1",
                                   std::nullopt, AppBuild{"1.0.0", "1"}, window_, transport_);
    sheet->run(result.callback());
    const auto browser = platform_.lastSession();
    // The null check comes first, so a sheet that opened no browser session fails the expectation
    // instead of crashing.
    EXPECT_TRUE(browser &&
                browser->complete(DesktopSignIn::callbackScheme() + "://auth-done?code=one-time"));
    return sheet;
  }
  Result redeem() {
    fake::Capture<Result> result;
    const auto sheet = startAttempt(result);
    // The redeem's outcome is delivered through the fake dispatcher, so the result is looked at
    // only once that has run dry.
    platform_.dispatcher().runUntilIdle();
    EXPECT_EQ(result.count(), 1u);
    // Without exactly one result it falls back to Cancelled, which no test here expects, so the
    // caller's comparison fails as well.
    return result.count() == 1 ? result.value() : Result(SignInSheet::Cancelled{});
  }
  std::vector<Cookie>& cookies() { return platform_.defaultDataStore().cookies; }

  fake::FakePlatform platform_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<HttpTransport> transport_;
};

void setSessionCookie(httplib::Response& res) {
  res.set_header("Set-Cookie", "holmvik_session=s3cr3t; Path=/; Secure; HttpOnly");
}

TEST_F(SignInRedeemOverHttps, AGoodAnswerSignsInWhateverItsBody) {
  sim_->route("POST", "acme.holmvik.localhost", kRedeemPath,
              [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                setSessionCookie(res);
                // Far past what the app reads of any answer: not read at all.
                res.set_content(std::string(std::size_t{600} * 1024, ' '), "text/html");
              });
  EXPECT_EQ(redeem(), Result(SignInSheet::SignedIn{}));
  // The result alone is not enough: the session cookie from the answer must also have reached the
  // platform's store.
  ASSERT_EQ(cookies().size(), 1u);
  EXPECT_EQ(cookies()[0].value, "s3cr3t");
}

TEST_F(SignInRedeemOverHttps, RedirectsAreFollowedWithThePostKeptWhereBrowsersKeepIt) {
  sim_->route("POST", "acme.holmvik.localhost", kRedeemPath,
              [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                // 307 keeps method and body. The target is routed for POST only, so a switch to
                // GET would find no handler and set no cookie.
                res.status = 307;
                res.set_header("Location", "/v2/desktop-session");
              });
  sim_->route("POST", "acme.holmvik.localhost", "/v2/desktop-session",
              [](const httplib::Request& req, httplib::Response& res, const std::smatch&) {
                // The same code and verifier as the first request.
                if (req.body.find("\"code\":\"one-time\"") == std::string::npos) return;
                setSessionCookie(res);
              });
  EXPECT_EQ(redeem(), Result(SignInSheet::SignedIn{}));
  EXPECT_EQ(cookies().size(), 1u);
}

TEST_F(SignInRedeemOverHttps, ARefusalPastItsCapIsAFailure) {
  sim_->route("POST", "acme.holmvik.localhost", kRedeemPath,
              [](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                res.status = 401;
                // The reason stands at the very start, but a body past its cap is dropped whole,
                // so "expired" is not available and the result is the general "failed".
                res.set_content(R"({"reason":"expired","pad":")" +
                                    std::string(std::size_t{600} * 1024, 'x') + "\"}",
                                "application/json");
              });
  EXPECT_EQ(redeem(), Result(SignInSheet::Refused{"failed"}));
  EXPECT_TRUE(cookies().empty());
}

TEST_F(SignInRedeemOverHttps, ARedeemThatTricklesPastTheDeadlineIsOffline) {
  sim_->route("POST", "acme.holmvik.localhost", kRedeemPath,
              [this](const httplib::Request&, httplib::Response& res, const std::smatch&) {
                // The cookie travels in the headers and so arrives well before the deadline; it
                // must still not be stored, because the transfer as a whole fails.
                setSessionCookie(res);
                // 32 bytes at 200 ms each take 6.4 s, well past the 2 s deadline. The gaps are far
                // shorter than the 4 s time-out, so it is the deadline that ends the transfer.
                trickle(*sim_, res, std::string(30, ' ') + "{}", std::chrono::milliseconds(200));
              });
  // Wraps the transport from SetUp, so both limits apply, and does so before redeem() hands it to
  // the sheet.
  transport_ = std::make_shared<ShortDeadline>(transport_, std::chrono::seconds(2));
  EXPECT_EQ(redeem(), Result(SignInSheet::Refused{"offline"}));
  EXPECT_TRUE(cookies().empty());
}

}  // namespace
}  // namespace holmvik::testing
