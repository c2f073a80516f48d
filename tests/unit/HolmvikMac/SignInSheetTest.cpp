/*
 * Takes a desktop sign-in from opening the web session to its one result, with fakes for the
 * platform and the HTTP transport. A test starts the sheet, ends the session with a callback URL
 * or an error, then pumps the dispatcher, which runs both main-loop posts and background work; the
 * result is expected only after that. A callback with a code leads to a redeem request, and the
 * cookies of a good answer must be in the default data store before the caller hears of the
 * sign-in. Table-driven tests make a new sheet and reset the captured result for each row.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/SignInSheet.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/PKCE.h"
#include "MacCore/Url.h"

namespace holmvik {
namespace {

using Result = SignInSheet::Result;
using platform::WebAuthenticationError;

// Has no trailing slash, because the tests append paths that begin with one.
constexpr const char* base = "https://acme.holmvik.com";

// Answers every redeem with a set response and keeps what was sent.
class FakeTransport final : public HttpTransport {
 public:
  // Keeps a copy before answering, so a test can inspect the request after send() has returned,
  // also when the answer is a transport error. The copy shares the cancel flag with the sender,
  // which lets a test see whether the transfer was told to stop.
  HttpResult send(const HttpRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<HttpRequest> requests;
  HttpResult answer = HttpResponse{};
};

// A platform whose web-authentication sessions cannot start; everything else
// is the fake backend.
class UnstartablePlatform final : public platform::Platform {
 public:
  explicit UnstartablePlatform(fake::FakePlatform& inner) : inner_(inner) {}
  platform::Dispatcher& dispatcher() override { return inner_.dispatcher(); }
  platform::Application& application() override { return inner_.application(); }
  platform::Workspace& workspace() override { return inner_.workspace(); }
  platform::Panels& panels() override { return inner_.panels(); }
  platform::NotificationCenter& notificationCenter() override {
    return inner_.notificationCenter();
  }
  platform::WebsiteDataStore& defaultDataStore() override { return inner_.defaultDataStore(); }
  platform::LauncherBadge& launcherBadge() override { return inner_.launcherBadge(); }
  platform::StatusItem& statusItem() override { return inner_.statusItem(); }
  platform::LoginItem& loginItem() override { return inner_.loginItem(); }
  std::shared_ptr<platform::ProxyResolver> proxyResolver() override {
    return inner_.proxyResolver();
  }
  std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override {
    return inner_.makeWindow(spec);
  }
  std::shared_ptr<platform::WebView> makeWebView(
      const platform::WebViewConfiguration& configuration) override {
    return inner_.makeWebView(configuration);
  }
  std::unique_ptr<platform::WebAuthenticationSession> makeWebAuthenticationSession(
      const platform::WebAuthenticationRequest& request,
      std::shared_ptr<platform::Window> anchor) override {
    // The inner platform remembers the session it has just made, so lastSession() is this one.
    // canStart has to be cleared here, before the sheet receives the session and tries to start
    // it.
    auto session = inner_.makeWebAuthenticationSession(request, std::move(anchor));
    inner_.lastSession()->canStart = false;
    return session;
  }

 private:
  // A reference, not an owner: the inner platform has to outlive this object. Sessions made
  // through here are still recorded in it, so the fixture's session() finds them.
  fake::FakePlatform& inner_;
};

// Builds the URL the browser session would come back with: "code=one-time" becomes the callback
// scheme followed by "://auth-done?code=one-time". The query is inserted as given, so a caller
// must escape it where needed.
std::string callback(const std::string& query) {
  return DesktopSignIn::callbackScheme() + "://auth-done?" + query;
}

HttpResponse response(long status, std::vector<std::string> setCookies, std::string body = {}) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  // Each cookie gets a header entry of its own, in the order given. Set-Cookie values cannot be
  // joined into one header the way other repeated headers can, and the install-order test relies
  // on this order.
  for (auto& cookie : setCookies) r.headers.emplace_back("Set-Cookie", std::move(cookie));
  r.body = std::move(body);
  return r;
}

// Returns the first item with this name. A URL that does not parse and a name that is absent both
// give nullopt, so a comparison with an expected value fails instead of reading something invalid.
std::optional<std::string> queryItem(const std::string& url, const std::string& name) {
  const auto parsed = Url::parse(url);
  if (!parsed) return std::nullopt;
  for (const auto& [key, value] : parsed->queryItems()) {
    if (key == name) return value;
  }
  return std::nullopt;
}

class SignInSheetTest : public testing::Test {
 protected:
  // The platform is a parameter so that a test can put a sheet on UnstartablePlatform, while the
  // window and the transport stay those of the fixture.
  std::shared_ptr<SignInSheet> makeSheet(platform::Platform& on) {
    return SignInSheet::make(on, base, "install-1", std::string("Anna's Laptop"),
                             AppBuild{"1.2", "34"}, window, transport);
  }
  void start() { sheet->run(result.callback()); }
  // Refers to the most recently made session, so it needs a start() first. After a new sheet has
  // been started it gives that sheet's session, no longer the earlier one.
  fake::FakeWebAuthenticationSession& session() { return *platform.lastSession(); }
  void pump() { platform.dispatcher().runUntilIdle(); }
  // Runs an attempt whose callback carries a code and whose redeem answers `answer`.
  void redeemWith(HttpResult answer) {
    // Has to be set before pump(), which is where the redeem runs and picks up the answer.
    transport->answer = std::move(answer);
    start();
    // A failed ASSERT leaves only this helper, not the calling test, so callers check the number
    // of results themselves before they read one.
    ASSERT_TRUE(session().complete(callback("code=one-time")));
    pump();
  }

  // Members are initialized from top to bottom: the window is made by the platform, and
  // makeSheet() reads window and transport, so sheet has to stay below all three.
  fake::FakePlatform platform;
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  std::shared_ptr<platform::Window> window = platform.makeWindow({});
  std::shared_ptr<SignInSheet> sheet = makeSheet(platform);
  fake::Capture<Result> result;
};

TEST_F(SignInSheetTest, OpensTheStartPageInAnEphemeralSessionOverTheWindow) {
  start();
  pump();
  ASSERT_EQ(platform.sessions.size(), 1u);
  const auto& asked = session().request;
  // rfind with position 0 can match only at the very start, which makes this a prefix test; the
  // query items are checked one by one below, so their order does not matter.
  EXPECT_EQ(asked.url.rfind(std::string(base) + "/api/mobile/v1/auth/start?", 0), 0u) << asked.url;
  EXPECT_EQ(queryItem(asked.url, "device_id"), "install-1");
  EXPECT_EQ(queryItem(asked.url, "device_name"), "Anna's Laptop");
  EXPECT_EQ(asked.callbackScheme, DesktopSignIn::callbackScheme());
  EXPECT_TRUE(asked.prefersEphemeralBrowserSession);
  EXPECT_EQ(session().anchor, window);
  EXPECT_TRUE(session().waiting());
  EXPECT_FALSE(session().released) << "the session stays alive while the sheet is shown";
  EXPECT_FALSE(result.answered());
}

TEST_F(SignInSheetTest, AttemptsThatEndBeforeARedeem) {
  // A row with a callbackURL completes the session and its error is not used; a row without one
  // fails the session with that error. The "service refuses" row carries a code next to the error,
  // and the error wins: the attempt ends with "shared_mailbox" and the code is not redeemed.
  const struct {
    const char* name;
    std::optional<std::string> callbackURL;
    WebAuthenticationError error;
    Result expected;
  } cases[] = {
      {"user cancels", std::nullopt, WebAuthenticationError::cancelledLogin,
       SignInSheet::Cancelled{}},
      {"sheet cannot be shown", std::nullopt, WebAuthenticationError::presentationContextInvalid,
       SignInSheet::Refused{"offline"}},
      {"service refuses",
       callback("error=shared_mailbox&code=abc"),
       {},
       SignInSheet::Refused{"shared_mailbox"}},
      {"foreign callback",
       "https://evil.example/auth-done?code=abc",
       {},
       SignInSheet::Refused{"failed"}},
      {"callback without code", callback("state=1"), {}, SignInSheet::Refused{"failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sheet = makeSheet(platform);
    result = {};
    start();
    ASSERT_TRUE(c.callbackURL ? session().complete(*c.callbackURL) : session().fail(c.error));
    pump();
    ASSERT_EQ(result.count(), 1u);
    EXPECT_EQ(result.value(), c.expected);
  }
  // Nothing clears the requests between the rows, so one check at the end covers them all: no row
  // sent a redeem.
  EXPECT_TRUE(transport->requests.empty());
}

// Even when the session cannot start, the result has to wait for the main loop. A caller of run()
// can then finish its own setup before its callback is entered.
TEST_F(SignInSheetTest, ASessionThatCannotStartIsOffline) {
  UnstartablePlatform unstartable(platform);
  sheet = makeSheet(unstartable);
  start();
  EXPECT_FALSE(result.answered()) << "answered from inside run()";
  pump();
  ASSERT_EQ(result.count(), 1u);
  EXPECT_EQ(result.value(), Result(SignInSheet::Refused{"offline"}));
}

TEST_F(SignInSheetTest, RedeemAnswersOtherThanCookiesForTheHostAreRefusals) {
  // Only status 200 with a cookie for the host itself signs in. A cookie for the parent domain
  // holmvik.com does not count for acme.holmvik.com, and a fitting cookie does not help a 204. A
  // refusal takes its reason from the body's "reason" field, so the 401 row gives "expired" and
  // not "x"; without one it is "failed". Transport errors read as "offline", except tooLarge,
  // where a server did answer.
  const struct {
    const char* name;
    HttpResult answer;
    const char* reason;
  } cases[] = {
      {"200 with cookies for another domain",
       response(200, {"sid=1; Domain=example.org; Path=/", "t=2; Domain=holmvik.com; Path=/"}),
       "failed"},
      {"200 without cookies", response(200, {}, R"({"ok":true})"), "failed"},
      {"401 with a reason", response(401, {}, R"({"reason":"expired","error":"x"})"), "expired"},
      {"500 with an HTML page", response(500, {}, "<html><body>Oops</body></html>"), "failed"},
      {"204 with a cookie", response(204, {"sid=1; Path=/; Secure"}), "failed"},
      {"no connection", TransportError::connect, "offline"},
      {"time-out", TransportError::timeout, "offline"},
      {"aborted", TransportError::aborted, "offline"},
      {"header lines past their cap", TransportError::tooLarge, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sheet = makeSheet(platform);
    result = {};
    // Cleared for each row, so the size of 1 below means one send per attempt: a time-out or a
    // lost connection is not retried.
    transport->requests.clear();
    redeemWith(c.answer);
    EXPECT_EQ(transport->requests.size(), 1u);
    ASSERT_EQ(result.count(), 1u);
    EXPECT_EQ(result.value(), Result(SignInSheet::Refused{c.reason}));
    EXPECT_TRUE(platform.defaultDataStore().cookies.empty());
  }
}

TEST_F(SignInSheetTest, TheWaitStaysUpDuringTheRedeemAndCancelsIt) {
  transport->answer = response(200, {"sid=1; Path=/; Secure"});
  start();
  ASSERT_TRUE(session().complete(callback("code=one-time")));
  // runPosted() runs main-loop tasks only and leaves background work queued, which holds the test
  // at the moment between the callback and the redeem. pump() would run straight through it.
  platform.dispatcher().runPosted();  // the redeem is now off the main thread
  ASSERT_EQ(platform.dispatcher().pendingBackground(), 1u);
  EXPECT_TRUE(session().finishing()) << "the wait closed before the redeem ended";

  ASSERT_TRUE(session().cancelWait());
  platform.dispatcher().runPosted();
  ASSERT_EQ(result.count(), 1u);
  EXPECT_EQ(result.value(), Result(SignInSheet::Cancelled{}));

  // The transfer was told to stop; its late answer changes nothing.
  ASSERT_EQ(transport->requests.size(), 0u);
  // Only now does the background task run, after the cancel has been reported. The request still
  // reaches the transport, but with its flag set, and the 200 with a usable cookie that comes back
  // neither installs the cookie nor adds a second result.
  pump();
  ASSERT_EQ(transport->requests.size(), 1u);
  ASSERT_TRUE(transport->requests[0].cancelled);
  EXPECT_TRUE(transport->requests[0].cancelled->load());
  EXPECT_EQ(result.count(), 1u);
  EXPECT_TRUE(platform.defaultDataStore().cookies.empty());
}

TEST_F(SignInSheetTest, TheWaitClosesWithTheAttempt) {
  // One answer that signs in and one that is refused: the wait has to close after both.
  // cancelWait() returning false shows that nothing is left to cancel.
  for (const HttpResult& answer :
       {HttpResult(response(200, {"sid=1; Path=/; Secure"})), HttpResult(response(401, {}))}) {
    sheet = makeSheet(platform);
    result = {};
    redeemWith(answer);
    ASSERT_EQ(result.count(), 1u);
    EXPECT_FALSE(session().finishing());
    EXPECT_FALSE(session().cancelWait());
  }
}

TEST_F(SignInSheetTest, AllCookiesAreInstalledInOrderBeforeSignedIn) {
  std::vector<std::string> atSignIn;
  std::size_t answers = 0;
  transport->answer = response(200, {"a=1; Path=/; Secure; HttpOnly", "b=2; Path=/; Secure",
                                     "c=3; Domain=acme.holmvik.com; Path=/"});
  // Uses its own callback instead of result, because the store has to be read at the moment of the
  // answer. Read after pump(), it would hold the three cookies even if they had been installed
  // after the sign-in was reported.
  sheet->run([&](const Result& r) {
    ++answers;
    EXPECT_EQ(r, Result(SignInSheet::SignedIn{}));
    for (const auto& cookie : platform.defaultDataStore().cookies) atSignIn.push_back(cookie.name);
  });
  ASSERT_TRUE(session().complete(callback("code=one-time")));

  // The redeem is sent off the main thread, not while the main loop runs.
  platform.dispatcher().runPosted();
  EXPECT_TRUE(transport->requests.empty());
  EXPECT_EQ(platform.dispatcher().pendingBackground(), 1u);

  pump();
  EXPECT_EQ(answers, 1u);
  EXPECT_EQ(atSignIn, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(transport->requests.size(), 1u);
  EXPECT_EQ(transport->requests[0].url, std::string(base) + "/api/mobile/v1/auth/desktop-session");
  // Through the system's proxy decision for that address, made off the main thread.
  EXPECT_EQ(transport->requests[0].proxies, std::vector<std::string>{"direct://"});
  EXPECT_EQ(platform.fakeProxyResolver().asked(),
            std::vector<std::string>{transport->requests[0].url});
}

TEST_F(SignInSheetTest, EachRunSendsTheVerifierOfItsOwnChallenge) {
  std::vector<std::string> verifiers;
  for (int run = 0; run < 2; ++run) {
    sheet = makeSheet(platform);
    transport->requests.clear();
    redeemWith(response(401, {}, R"({"reason":"code_unknown"})"));
    const auto challenge = queryItem(session().request.url, "code_challenge");
    ASSERT_TRUE(challenge);
    ASSERT_EQ(transport->requests.size(), 1u);
    // A request without a body is parsed as JSON null, on which at() throws, so the test fails
    // cleanly instead of reading an empty optional.
    const auto body = nlohmann::json::parse(transport->requests[0].body.value_or("null"));
    const std::string verifier = body.at("code_verifier").get<std::string>();
    EXPECT_EQ(body.at("code").get<std::string>(), "one-time");
    // Computes the challenge again from the verifier in the redeem and compares it with the one in
    // the start URL, which ties both requests to the same attempt.
    EXPECT_EQ(PKCE(verifier).challenge, *challenge);
    verifiers.push_back(verifier);
  }
  // Two sheets must not share a verifier, or a code obtained in one attempt could be redeemed with
  // the secret of another.
  EXPECT_NE(verifiers[0], verifiers[1]);
}

}  // namespace
}  // namespace holmvik
