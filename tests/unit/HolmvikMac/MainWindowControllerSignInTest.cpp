/*
 * Drives sign-in through the window controller on a fake platform. A press on the start screen
 * opens a fake browser session, the test ends that session by failure or callback, and the outcome
 * is read from the start model, the window and the web controller. Queued work is pumped between
 * an action and the checks that depend on it. The later cases enter from the other side, with a
 * workspace page that asks for sign-in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HolmvikMac/WebController.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Texts.h"
#include "MainWindowControllerTest.h"

namespace holmvik {
namespace {

TEST_F(MainWindowControllerTest, TwoSignInPressesInOneTurnOpenOneBrowserSession) {
  atSignInStep();
  start().signIn();
  // Pressed again before anything is pumped, so the first press has not yet opened its session.
  start().signIn();
  pump();
  ASSERT_EQ(platform.sessions.size(), 1u);
  ASSERT_TRUE(platform.lastSession()->fail(platform::WebAuthenticationError::cancelledLogin));
  pump();
  EXPECT_FALSE(start().busy());
  // Back to zero only if the second press left no operation of its own counted.
  EXPECT_EQ(start().running(), 0u);
  EXPECT_EQ(controller->signIn(), nullptr);
}

TEST_F(MainWindowControllerTest, FoundCompanyIsRememberedBeforeAnySignIn) {
  atSignInStep();
  EXPECT_TRUE(platform.sessions.empty());
  // The next start goes straight to the workspace.
  controller.reset();
  make();
  controller->launch();
  pump();
  // Nobody has signed in, so the workspace can only come from the company stored when the lookup
  // found it.
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().title(), "Acme");
}

TEST_F(MainWindowControllerTest, SignInRunsForTheRememberedCompanyOverTheWindow) {
  atSignInStep();
  platform.workspace().name = "Ann's Laptop";
  // Starting a sign-in has to clear this, so a message from an earlier attempt does not stand
  // beside the new one.
  start().setError("old");
  start().signIn();
  pump();
  EXPECT_TRUE(start().busy());
  EXPECT_EQ(start().error(), std::nullopt);
  ASSERT_NE(controller->signIn(), nullptr);
  const auto session = platform.lastSession();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->anchor, controller->window());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the query open.
  EXPECT_EQ(session->request.url.rfind(
                ServerAddress::company(acme.host) + "/api/mobile/v1/auth/start", 0),
            0u);
  // Matching stops at "Ann", so the test does not depend on how the apostrophe and the space are
  // encoded.
  EXPECT_NE(session->request.url.find("device_name=Ann"), std::string::npos);
}

TEST_F(MainWindowControllerTest, CancelledAndRefusedSignInsStayOnTheSignInStep) {
  const struct {
    const char* name;
    std::optional<std::string> callback;  // none: the user closes the browser sheet
    std::optional<std::string> reason;
  } cases[] = {
      {"cancelled", std::nullopt, std::nullopt},
      {"refused", "error=wrong_account", "wrong_account"},
  };
  for (const auto& c : cases) {
    // A remembered company sends a launch straight to the workspace, so the second case must not
    // inherit the one the first case stored.
    defaults = std::make_shared<MemoryDefaultsStore>();
    atSignInStep();
    if (c.callback) {
      signInWith(*c.callback);
    } else {
      start().signIn();
      pump();
      platform.lastSession()->fail(platform::WebAuthenticationError::cancelledLogin);
      pump();
    }
    EXPECT_FALSE(start().busy()) << c.name;
    EXPECT_EQ(controller->signIn(), nullptr) << c.name;
    EXPECT_EQ(start().signInCompany(), acme) << c.name;
    EXPECT_TRUE(window().showsStart()) << c.name;
    EXPECT_EQ(controller->web(), nullptr) << c.name;
    // A refusal carries its reason in the callback: "error=wrong_account" must surface as the
    // wording for wrong_account. Closing the browser is the user's own choice and shows no error.
    if (c.reason) {
      EXPECT_EQ(start().error(), wording.refusal(*c.reason)) << c.name;
    } else {
      EXPECT_EQ(start().error(), std::nullopt) << c.name;
    }
  }
}

TEST_F(MainWindowControllerTest, SignedInShowsTheWorkspaceFresh) {
  atSignInStep();
  HttpResponse redeemed;
  redeemed.status = 200;
  redeemed.headers = {{"Set-Cookie", "session=s1; Path=/; Secure; HttpOnly"}};
  auto transport = std::make_shared<CannedTransport>(redeemed);
  // Set before the callback arrives, because the one-time code is redeemed through this transport.
  controller->signInTransport = transport;
  signInWith("code=one-time");

  ASSERT_EQ(transport->requests.size(), 1u);
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().webView(), controller->web()->webView());
  EXPECT_EQ(window().title(), "Acme");
  EXPECT_EQ(platform.lastWebView()->loads.size(), 1u);
  // The single Set-Cookie header of the redeeming response has become the single cookie in the web
  // view's data store.
  EXPECT_EQ(platform.defaultDataStore().cookies.size(), 1u);
  EXPECT_FALSE(start().busy());
  EXPECT_EQ(controller->signIn(), nullptr);
}

TEST_F(MainWindowControllerTest, SignInWithoutRememberedCompanyDoesNothing) {
  make();
  controller->launch();
  // No lookup has run and no company is stored, so the press must open no browser and leave no
  // operation counted.
  start().signIn();
  pump();
  EXPECT_TRUE(platform.sessions.empty());
  EXPECT_FALSE(start().busy());
  EXPECT_EQ(start().running(), 0u);
}

TEST_F(MainWindowControllerTest, PageAskingForSignInShowsTheSignInStepAndKeepsTheWorkspace) {
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  start().setError("stale");
  const auto web = controller->web();
  // The page navigating to its login path is what brings up the sign-in step; the user presses
  // nothing.
  const auto policy = platform.lastWebView()->decideAction(
      {ServerAddress::company(acme.host) + "/login", true, false});
  pump();
  // The navigation decision still has to be answered, although the window has turned away from the
  // page.
  EXPECT_TRUE(policy.answered());
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(window().title(), "Holmvik");
  EXPECT_EQ(start().signInCompany(), acme);
  EXPECT_EQ(start().error(), std::nullopt);
  // The same controller is kept, not an equal new one.
  EXPECT_EQ(controller->web(), web);
}

// Behind the sign-in step the old page runs nothing: were it left running,
// its next navigation to a sign-in path would undo the sign-in. The sign-in
// then loads the workspace afresh in the same controller.
TEST_F(MainWindowControllerTest, TheOldPageIsUnloadedBehindTheSignInStepAndLoadsAfreshAfter) {
  using platform::NavigationActionPolicy;
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  const auto web = controller->web();
  const auto view = platform.lastWebView();
  const std::string origin = ServerAddress::company(acme.host);
  view->decideAction({origin + "/login", true, false});
  pump();
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(view->stopCount, 1u);
  // Loading empty HTML replaces the old document, which leaves the view at about:blank.
  EXPECT_EQ(view->htmlLoads, std::vector<std::string>{""});
  EXPECT_EQ(view->url(), "about:blank");
  // The unload is itself a navigation that asks for a decision. If it were refused, the old page
  // would stay in place.
  auto unload = view->decideAction({"about:blank", true, false});
  pump();
  EXPECT_EQ(unload.value(), NavigationActionPolicy::allow);

  HttpResponse redeemed;
  redeemed.status = 200;
  redeemed.headers = {{"Set-Cookie", "session=s2; Path=/; Secure; HttpOnly"}};
  controller->signInTransport = std::make_shared<CannedTransport>(redeemed);
  signInWith("code=one-time");
  EXPECT_EQ(controller->web(), web);
  EXPECT_TRUE(window().showsWeb());
  // The launch made the first load and the finished sign-in the second; the empty page is counted
  // apart, in htmlLoads.
  ASSERT_EQ(view->loads.size(), 2u);
  EXPECT_EQ(view->loads.back().url, origin);
}
}  // namespace
}  // namespace holmvik
