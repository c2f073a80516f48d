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

TEST_F(MainWindowControllerTest, ChangeCompanyShutsThePageDownAndWaitsForTheDataRemoval) {
  const struct {
    const char* name;
    bool fromMenu;  // else the start screen's "another e-mail" button
  } cases[] = {{"menu", true}, {"another e-mail", false}};
  for (const auto& c : cases) {
    defaults = std::make_shared<MemoryDefaultsStore>();
    atSignInStep();
    controller->showWeb(acme, WebController::Load::once);
    pump();
    const auto webView = platform.lastWebView();
    if (!c.fromMenu) controller->showStart();
    start().setError("old error");
    const auto removalsBefore = platform.defaultDataStore().removeAllDataCount;

    bool done = false;
    if (c.fromMenu) {
      controller->changeCompany([&done] { done = true; });
    } else {
      start().otherEmail();
    }
    pump();

    // Forgotten and shut down at once...
    EXPECT_EQ(controller->memory().company(), std::nullopt) << c.name;
    EXPECT_EQ(controller->web(), nullptr) << c.name;
    EXPECT_EQ(webView->stopCount, 1u) << c.name;
    EXPECT_EQ(webView->removeAllHandlersCount, 1u) << c.name;
    EXPECT_TRUE(webView->handlers.empty()) << c.name;
    EXPECT_EQ(webView->htmlLoads, std::vector<std::string>{""}) << c.name;
    EXPECT_EQ(platform.defaultDataStore().removeAllDataCount, removalsBefore + 1) << c.name;
    // ...but nothing is reset before the data is gone.
    EXPECT_FALSE(done) << c.name;
    EXPECT_EQ(start().signInCompany(), acme) << c.name;
    EXPECT_EQ(start().error(), "old error") << c.name;
    EXPECT_EQ(start().running(), c.fromMenu ? 0u : 1u) << c.name;

    platform.defaultDataStore().releaseRemovals();
    pump();
    EXPECT_TRUE(done || !c.fromMenu) << c.name;
    EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}}) << c.name;
    EXPECT_EQ(start().error(), std::nullopt) << c.name;
    EXPECT_FALSE(start().busy()) << c.name;
    EXPECT_EQ(start().email(), "ann@acme.example") << c.name;
    EXPECT_TRUE(window().showsStart()) << c.name;
    EXPECT_EQ(window().title(), "Holmvik") << c.name;
    EXPECT_EQ(start().running(), 0u) << c.name;
  }
}

TEST_F(MainWindowControllerTest, ChangeCompanyWithoutWorkspaceStillWipesData) {
  make();
  controller->launch();
  start().setBusy(true);
  controller->changeCompany();
  EXPECT_EQ(platform.defaultDataStore().removeAllDataCount, 1u);
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_FALSE(start().busy());
  EXPECT_TRUE(window().showsStart());
}

// "Change company…" while a lookup is off the main thread: the screen is open
// again and the next Continue looks the new address up. The user's newer
// lookup wins whichever answer comes first: the one left behind is dropped,
// and never ends the new one.
TEST_F(MainWindowControllerTest, ContinueAfterAChangeOfCompanyDuringALookupLooksUpAgain) {
  for (const bool oldFirst : {true, false}) {
    SCOPED_TRACE(oldFirst ? "the old answer first" : "the old answer last");
    defaults = std::make_shared<MemoryDefaultsStore>();
    looked.clear();
    make();
    controller->lookupCompany = [this](const std::string& email) {
      looked.push_back(email);
      return CompanyLookup::Answer{CompanyLookup::Found{email[0] == 'a' ? acme : globex}};
    };
    controller->launch();
    submit("ann@acme.example");
    platform.dispatcher().runPosted();
    ASSERT_TRUE(start().busy());

    controller->changeCompany();
    platform.defaultDataStore().releaseRemovals();
    platform.dispatcher().runPosted();
    EXPECT_FALSE(start().busy());
    EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});

    submit("bob@globex.example");
    platform.dispatcher().runPosted();
    EXPECT_TRUE(start().busy());

    if (oldFirst) {
      platform.dispatcher().runBackground();
      ASSERT_TRUE(platform.dispatcher().runOne());
      EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
      EXPECT_EQ(controller->memory().company(), std::nullopt);
      EXPECT_TRUE(start().busy()) << "the new lookup still owns busy";
    } else {
      ASSERT_TRUE(platform.dispatcher().runNewestBackground());
      platform.dispatcher().runPosted();
      EXPECT_EQ(start().signInCompany(), globex);
    }
    pump();
    EXPECT_EQ(looked.size(), 2u);
    EXPECT_EQ(start().signInCompany(), globex);
    EXPECT_EQ(controller->memory().company(), globex);
    EXPECT_FALSE(start().busy());
    EXPECT_EQ(start().running(), 0u);
  }
}

// A full disk: the company cannot be forgotten on disk or the engine cannot
// remove the website data. The e-mail step waits until both are done; the
// start screen says why, and the change is tried again with a growing wait
// (or at once when the user asks again).
TEST_F(MainWindowControllerTest, ASignOutThatCannotFinishSaysSoAndKeepsTrying) {
  using namespace std::chrono_literals;
  atSignInStep();
  auto& store = platform.defaultDataStore();
  const std::string unfinished = Texts(wording)(Text::signOutUnfinished);
  const auto stillLeaving = [&](const char* when) {
    EXPECT_EQ(start().signInCompany(), acme) << when;
    EXPECT_EQ(start().error(), unfinished) << when;
    EXPECT_TRUE(start().busy()) << when;
    EXPECT_TRUE(window().showsStart()) << when;
    EXPECT_TRUE(controller->leaving()) << when;
    EXPECT_TRUE(state->leaving()) << when;
  };

  start().otherEmail();
  pump();
  ASSERT_EQ(store.removeAllDataCount, 1u);
  store.releaseRemovals(false);
  pump();
  stillLeaving("the data could not be removed");

  platform.dispatcher().advance(999ms);
  EXPECT_EQ(store.removeAllDataCount, 1u);
  defaults->failWrites = true;
  platform.dispatcher().advance(1ms);
  ASSERT_EQ(store.removeAllDataCount, 2u);
  store.releaseRemovals(true);
  pump();
  stillLeaving("the company could not be forgotten on disk");

  // Two seconds now; the menu does not wait for them.
  platform.dispatcher().advance(1999ms);
  EXPECT_EQ(store.removeAllDataCount, 2u);
  defaults->failWrites = false;
  controller->changeCompany();
  EXPECT_EQ(store.removeAllDataCount, 3u);
  EXPECT_EQ(platform.dispatcher().pendingTimers(), 0u);
  store.releaseRemovals(true);
  pump();
  EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
  EXPECT_EQ(start().error(), std::nullopt);
  EXPECT_FALSE(start().busy());
  EXPECT_FALSE(controller->leaving());
  EXPECT_FALSE(state->leaving());
  EXPECT_EQ(controller->memory().company(), std::nullopt);
  EXPECT_EQ(start().running(), 0u) << "the button's operation ends with the change";
  platform.dispatcher().advance(60s);
  EXPECT_EQ(store.removeAllDataCount, 3u);
}

// The app ended while a change of company was unfinished: the next start
// finishes it and shows no workspace of the company left, though the company
// is still remembered.
TEST_F(MainWindowControllerTest, ALaunchFinishesAnUnfinishedSignOutBeforeAnyWorkspace) {
  AppMemory(defaults).remember(acme);
  state->markLeaving();
  make();
  bool begun = false;
  controller->launch([&begun] { begun = true; });
  pump();
  EXPECT_TRUE(begun);
  EXPECT_TRUE(platform.webViews.empty());
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(controller->memory().company(), std::nullopt);
  ASSERT_EQ(platform.defaultDataStore().removeAllDataCount, 1u);
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_FALSE(state->leaving());
  EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
  EXPECT_FALSE(start().busy());
}
}  // namespace
}  // namespace holmvik
