#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/MainWindowController.h"
#include "HolmvikMac/Notifier.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/Settings.h"

// "Change company…" leaves nothing of the company behind: not on screen, not
// on the desktop, and no late answer of a lookup or sign-in brings it back
// once the user has chosen something newer. Nor is the app ever signed in to
// a company it does not remember.

namespace holmvik {
namespace {

const Company acme{"Acme", "acme." + settings().serviceDomain};
const Company globex{"Globex", "globex." + settings().serviceDomain};

class RedeemTransport final : public HttpTransport {
 public:
  HttpResult send(const HttpRequest&) override {
    HttpResponse response;
    response.status = 200;
    response.headers = {{"Set-Cookie", "session=s1; Path=/; Secure; HttpOnly"}};
    return response;
  }
};

// One app, with a fake backend.
struct World {
  World() {
    platform.notificationCenter().setDelegate(notifier);
    controller =
        MainWindowController::make(platform, wording, notifier, defaults, answerCache, state);
    controller->lookupCompany = [](const std::string& email) {
      return CompanyLookup::Answer{CompanyLookup::Found{email[0] == 'a' ? acme : globex}};
    };
    controller->signInTransport = std::make_shared<RedeemTransport>();
  }

  fake::FakeWindow& window() { return *platform.lastWindow(); }
  StartModel& start() { return *controller->start(); }
  fake::FakeWebsiteDataStore& store() { return platform.defaultDataStore(); }
  void pump() { platform.dispatcher().runUntilIdle(); }
  void submit(const std::string& email) {
    start().setEmail(email);
    start().submitEmail();
  }
  // The sign-in for acme waits in the browser.
  void signInWaiting() {
    controller->launch();
    submit("ann@acme.example");
    pump();
    ASSERT_EQ(start().signInCompany(), acme);
    start().signIn();
    pump();
    ASSERT_NE(platform.lastSession(), nullptr);
  }
  void callback() {
    ASSERT_TRUE(platform.lastSession()->complete(DesktopSignIn::callbackScheme() +
                                                 "://auth-done?code=one-time"));
  }

  fake::FakePlatform platform;
  std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
  std::filesystem::path answerCache =
      std::filesystem::temp_directory_path() / "holmvik-unit-unused" / "answers.json";
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  std::shared_ptr<LocalState> state = std::make_shared<LocalState>(std::filesystem::path());
  Wording wording{std::vector<std::string>{"en"}};
  std::shared_ptr<MainWindowController> controller;
};

// With nothing done since, the answer left behind still applies, but never
// on a screen the change is still clearing: it waits for the change.
TEST(LeavingACompany, ALookupLeftBehindStillAppliesOnceTheChangeHasFinished) {
  for (const bool duringRemoval : {true, false}) {
    SCOPED_TRACE(duringRemoval ? "answer while the data is removed" : "answer after");
    World t;
    t.controller->launch();
    t.submit("ann@acme.example");
    t.platform.dispatcher().runPosted();
    t.controller->changeCompany();
    if (!duringRemoval) {
      t.store().releaseRemovals();
      t.platform.dispatcher().runPosted();
    }
    t.platform.dispatcher().runBackground();
    t.platform.dispatcher().runPosted();
    if (duringRemoval) {
      EXPECT_EQ(t.controller->memory().company(), std::nullopt);
      EXPECT_TRUE(t.controller->leaving());
      t.store().releaseRemovals();
      t.pump();
    }
    EXPECT_EQ(t.start().signInCompany(), acme);
    EXPECT_EQ(t.controller->memory().company(), acme);
    EXPECT_FALSE(t.start().busy());
  }
}

// A sign-in finishing in the browser after the change, nothing done since:
// it still signs in, and the company is remembered again first. Cookies go in
// only once the data of the change is gone.
TEST(LeavingACompany, ASignInLeftBehindRemembersItsCompanyAgain) {
  for (const bool duringRemoval : {true, false}) {
    SCOPED_TRACE(duringRemoval ? "callback while the data is removed" : "callback after");
    World t;
    t.signInWaiting();
    t.controller->changeCompany();
    if (!duringRemoval) {
      t.store().releaseRemovals();
      t.pump();
      ASSERT_EQ(t.start().step(), StartModel::Step{StartModel::EmailStep{}});
    }
    t.callback();
    t.pump();
    if (duringRemoval) {
      EXPECT_TRUE(t.store().cookies.empty()) << "no cookie into a store being emptied";
      EXPECT_TRUE(t.window().showsStart());
      t.store().releaseRemovals();
      t.pump();
    }
    EXPECT_EQ(t.store().cookies.size(), 1u);
    EXPECT_EQ(t.controller->memory().company(), acme);
    EXPECT_TRUE(t.window().showsWeb());
    EXPECT_EQ(t.window().title(), "Acme");
    EXPECT_FALSE(t.start().busy());
  }
}

// The user has looked up another company since: the old sign-in's callback
// installs nothing and changes nothing, whenever it comes.
TEST(LeavingACompany, ASignInLeftBehindNeverSignsInOverANewerChoice) {
  World t;
  t.signInWaiting();
  t.controller->changeCompany();
  t.store().releaseRemovals();
  t.pump();
  t.submit("bob@globex.example");
  t.pump();
  ASSERT_EQ(t.start().signInCompany(), globex);

  t.callback();
  t.pump();
  EXPECT_TRUE(t.store().cookies.empty());
  EXPECT_EQ(t.controller->memory().company(), globex);
  EXPECT_EQ(t.start().signInCompany(), globex);
  EXPECT_EQ(t.controller->web(), nullptr);
  EXPECT_TRUE(t.window().showsStart());
  EXPECT_FALSE(t.start().busy());
}

// "Change company…" while the cookies go in: they may have missed the
// removal, so it runs once more before the change counts as finished.
TEST(LeavingACompany, AChangeWhileTheCookiesGoInRemovesTheDataAgain) {
  World t;
  t.signInWaiting();
  t.callback();
  while (t.store().cookies.empty() && t.platform.dispatcher().runOne()) {
  }
  ASSERT_EQ(t.store().cookies.size(), 1u);
  t.controller->changeCompany();
  t.pump();
  ASSERT_EQ(t.store().removeAllDataCount, 1u);
  t.store().releaseRemovals();
  t.pump();
  EXPECT_TRUE(t.controller->leaving());
  EXPECT_EQ(t.store().removeAllDataCount, 2u);
  t.store().releaseRemovals();
  t.pump();
  EXPECT_FALSE(t.controller->leaving());
  EXPECT_TRUE(t.store().cookies.empty());
  EXPECT_EQ(t.controller->memory().company(), std::nullopt);
  EXPECT_EQ(t.controller->web(), nullptr);
  EXPECT_EQ(t.start().step(), StartModel::Step{StartModel::EmailStep{}});
}

// What the company showed leaves with it, at once, and the start screen says
// it is signing out: the page's panels, its notifications on the desktop (this
// run's and an earlier run's), the window's messages.
TEST(LeavingACompany, WhatTheCompanyShowedGoesAtOnce) {
  for (const bool afterRestart : {false, true}) {
    SCOPED_TRACE(afterRestart ? "a change left unfinished by the last run" : "from the menu");
    World t;
    AppMemory(t.defaults).remember(acme);
    if (afterRestart) t.state->markLeaving();
    t.controller->launch();
    t.pump();
    if (!afterRestart) {
      t.notifier->show(NotificationBridge::Shown{"n1", "Ann", "hello", "", false});
      t.window().showNotice("a download failed", platform::LayoutDirection::leftToRight,
                            std::nullopt);
      ASSERT_TRUE(t.window().showsWeb());
      const auto alert = t.platform.lastWebView()->alert("still there?");
      t.pump();
      ASSERT_EQ(t.platform.panels().pending.size(), 1u);
      t.controller->changeCompany();
      EXPECT_TRUE(t.platform.panels().pending.empty());
      EXPECT_EQ(alert.count(), 1u) << "answered as cancelled";
    }
    EXPECT_TRUE(t.window().showsStart()) << "before the data is gone";
    EXPECT_TRUE(t.start().busy());
    EXPECT_TRUE(t.start().leaving());
    EXPECT_FALSE(t.window().showsNotice());
    EXPECT_EQ(t.platform.notificationCenter().removedAll, std::vector<std::string>{"page"});
    EXPECT_TRUE(t.notifier->pageIDs().empty());
    t.store().releaseRemovals();
    t.pump();
    EXPECT_EQ(t.start().step(), StartModel::Step{StartModel::EmailStep{}});
    EXPECT_FALSE(t.start().leaving());
  }
}

}  // namespace
}  // namespace holmvik
