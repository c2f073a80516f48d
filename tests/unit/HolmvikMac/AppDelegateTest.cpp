/*
 * Drives the whole application delegate on a fake platform, from launch through menus, zoom,
 * closing, notifications and change of company. A test puts what an earlier run would have left
 * into the defaults, launches, fires events at the fakes and reads back what they recorded. Work
 * posted as tasks happens only when the dispatcher is pumped, so many checks come in pairs, before
 * and after a pump. A second run is played by dropping the delegate and launching again over the
 * same defaults, state folder and platform.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/AppDelegate.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/AppMemory.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/PageZoom.h"
#include "MacCore/Settings.h"
#include "MacCore/Texts.h"

namespace holmvik {
namespace {

using platform::MenuAction;
using platform::Modifier;

// Hosts under the service domain of this build.
const Company acme{"Acme", "acme." + settings().serviceDomain};

class AppDelegateTest : public ::testing::Test {
 protected:
  // The languages must be in place before the delegate is made, because it picks its wording then.
  // The pump at the end runs the tasks that launching posted, so a test that needs to see the
  // moment before them makes the delegate itself.
  void launch(std::vector<std::string> languages = {"en-US"}) {
    platform.workspace().languages = std::move(languages);
    app = AppDelegate::make(platform, defaults, answerCache, state());
    app->applicationDidFinishLaunching();
    platform.dispatcher().runUntilIdle();
  }

  void TearDown() override { std::filesystem::remove_all(stateFolder); }

  fake::FakeWindow& window() { return *platform.lastWindow(); }
  void pump() { platform.dispatcher().runUntilIdle(); }
  // The app's local state as a new run reads it.
  std::shared_ptr<LocalState> state() const { return std::make_shared<LocalState>(stateFolder); }

  fake::FakePlatform platform;
  std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
  // No lookup runs here; the path only has to be the backend's choice.
  std::filesystem::path answerCache =
      std::filesystem::temp_directory_path() / "holmvik-unit-unused" / "answers.json";
  // The process id and the test name keep tests that run side by side out of each other's folder.
  // The name is the same throughout one test, which is what lets a second launch find the state of
  // the first.
  std::filesystem::path stateFolder =
      std::filesystem::temp_directory_path() /
      ("holmvik-unit-state-" + std::to_string(::getpid()) + "-" +
       testing::UnitTest::GetInstance()->current_test_info()->name());
  // Declared last and therefore destroyed first, while the platform and the defaults it was made
  // with still exist.
  std::shared_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, FinishLaunchingWiresEverythingAndShowsTheFirstScreenAfterwards) {
  // The wording is already French before launching finishes: the region is dropped from "fr-CA",
  // and the first language wins over the English that follows.
  platform.workspace().languages = {"fr-CA", "en"};
  app = AppDelegate::make(platform, defaults, answerCache, state());
  EXPECT_EQ(app->wording().language(), "fr");
  app->applicationDidFinishLaunching();

  EXPECT_EQ(platform.application().setMainMenuCount, 1u);
  EXPECT_TRUE(platform.application().reopenHandler);
  EXPECT_EQ(platform.notificationCenter().delegate(), app->notifier());
  EXPECT_TRUE(app->notifier()->onClick);
  ASSERT_NE(app->window(), nullptr);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(platform.application().activateCount, 1u);
  // The first screen comes from a task, once the handler has returned.
  EXPECT_EQ(window().contentChanges, 0u);
  pump();
  EXPECT_TRUE(window().showsStart());
}

TEST_F(AppDelegateTest, GermanMenusKeepTheStandardEntriesInEnglish) {
  launch({"de-DE"});
  const auto& menu = *platform.application().mainMenu;
  ASSERT_EQ(menu.menus.size(), 4u);
  EXPECT_EQ(menu.menus[0].title, "");
  EXPECT_EQ(menu.menus[1].title, "Bearbeiten");
  EXPECT_EQ(menu.menus[2].title, "Darstellung");
  EXPECT_EQ(menu.menus[3].title, "Fenster");
  EXPECT_TRUE(menu.menus[3].isWindowsMenu);
  EXPECT_FALSE(menu.menus[0].isWindowsMenu || menu.menus[1].isWindowsMenu ||
               menu.menus[2].isWindowsMenu);

  const Wording german({"de"});
  // Rows stand in the order the entries have within their menu, since the loop below matches them
  // by position. The modifiers of a row with an empty key are not compared.
  const struct {
    int menu;
    std::string title;
    MenuAction action;
    std::string key;
    Modifier modifiers;
  } expected[] = {
      {0, "Firma wechseln…", MenuAction::changeCompany, "", Modifier::command},
      {0, "Drucken …", MenuAction::print, "p", Modifier::command},
      {0, "Beim Anmelden starten", MenuAction::startAtLogin, "", Modifier::command},
      {0, german(Wording::Key::hide), MenuAction::hide, "", Modifier::command},
      {0, german(Wording::Key::quit), MenuAction::terminate, "q", Modifier::command},
      {1, "Undo", MenuAction::undo, "z", Modifier::command},
      {1, "Redo", MenuAction::redo, "z", Modifier::command | Modifier::shift},
      {1, "Cut", MenuAction::cut, "x", Modifier::command},
      {1, "Copy", MenuAction::copy, "c", Modifier::command},
      {1, "Paste", MenuAction::paste, "v", Modifier::command},
      {1, "Select All", MenuAction::selectAll, "a", Modifier::command},
      {1, "Suchen …", MenuAction::find, "f", Modifier::command},
      {2, german(Wording::Key::reload), MenuAction::reload, "r", Modifier::command},
      {2, "Im Browser öffnen", MenuAction::openInBrowser, "", Modifier::command},
      {2, "Originalgröße", MenuAction::actualSize, "0", Modifier::command},
      {2, "Vergrößern", MenuAction::zoomIn, "+", Modifier::command},
      {2, "Verkleinern", MenuAction::zoomOut, "-", Modifier::command},
      {2, "Full Screen", MenuAction::toggleFullScreen, "f", Modifier::command | Modifier::control},
      {3, german(Wording::Key::close), MenuAction::performClose, "w", Modifier::command},
      {3, "Minimize", MenuAction::performMiniaturize, "", Modifier::command},
  };
  // Separators are left out here so that the rows can be matched one to one; their places are
  // checked separately further down.
  std::vector<platform::MenuItem> entries[4];
  for (int i = 0; i < 4; ++i) {
    for (const auto& item : menu.menus[i].items) {
      if (!item.isSeparator()) entries[i].push_back(item);
    }
  }
  // One cursor per menu. Each row takes the next entry of its menu, so "Redo" is compared with the
  // second entry of menu 1.
  std::size_t seen[4] = {};
  for (const auto& e : expected) {
    ASSERT_LT(seen[e.menu], entries[e.menu].size()) << e.title;
    const auto& item = entries[e.menu][seen[e.menu]++];
    EXPECT_EQ(item.title, e.title);
    EXPECT_EQ(item.action, e.action) << e.title;
    EXPECT_EQ(item.key, e.key) << e.title;
    if (!e.key.empty()) {
      EXPECT_TRUE(item.modifiers == e.modifiers) << e.title;
    }
  }
  // Catches entries that no row expects: a cursor that stops short of the end means the menu has
  // more than the table.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i], entries[i].size()) << "menu " << i;
  // Separators: four in the application menu, two in Edit, two in View.
  EXPECT_EQ(menu.menus[0].items.size(), 9u);
  // Five entries with a separator between each pair give the nine items, so the separators fall on
  // the odd places.
  EXPECT_TRUE(menu.menus[0].items[1].isSeparator() && menu.menus[0].items[3].isSeparator() &&
              menu.menus[0].items[5].isSeparator() && menu.menus[0].items[7].isSeparator());
  // Start at Login alone is a check item.
  for (const auto& submenu : menu.menus) {
    for (const auto& item : submenu.items) {
      // The comparison works both ways: it fails if the login entry cannot be checked, and also if
      // another entry can.
      EXPECT_EQ(item.checkable, item.action == MenuAction::startAtLogin) << item.title;
    }
  }
  EXPECT_TRUE(menu.menus[1].items[2].isSeparator() && menu.menus[1].items[7].isSeparator());
  EXPECT_TRUE(menu.menus[2].items[2].isSeparator() && menu.menus[2].items[6].isSeparator());
}

TEST_F(AppDelegateTest, ReloadDoesNothingBeforeAWorkspaceExists) {
  launch();
  // True means that a handler took the action, even though there is no web view yet for it to
  // reload.
  EXPECT_TRUE(platform.application().fireMenu(MenuAction::reload));
  pump();
  EXPECT_TRUE(platform.webViews.empty());
  EXPECT_EQ(app->window()->web(), nullptr);
}

TEST_F(AppDelegateTest, ARememberedStartShowsTheWindowOnceTheWorkspaceLoadHasBegun) {
  AppMemory(defaults).remember(acme);
  // Made by hand instead of through launch(), whose pump would already have run past the hidden
  // window and the empty list of loads checked below.
  app = AppDelegate::make(platform, defaults, answerCache, state());
  app->applicationDidFinishLaunching();
  ASSERT_NE(platform.lastWebView(), nullptr);
  // The load waits for the notification permission; the window waits for the load.
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(platform.lastWebView()->loads.empty());
  pump();
  EXPECT_EQ(platform.lastWebView()->loads.size(), 1u);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(platform.application().activateCount, 1u);
  // The time limit that has nothing left to do changes nothing.
  platform.dispatcher().advance(std::chrono::seconds(1));
  EXPECT_EQ(platform.application().activateCount, 1u);
}

TEST_F(AppDelegateTest, ANotificationServiceSlowToAnswerHoldsTheWindowBackBriefly) {
  AppMemory(defaults).remember(acme);
  // With the status query held, the load cannot begin, however long the dispatcher is pumped. This
  // leaves the time limit as the one thing that can show the window.
  platform.notificationCenter().holdStatusQueries = true;
  launch();
  EXPECT_FALSE(window().visible);
  platform.dispatcher().advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(platform.application().activateCount, 1u);
  EXPECT_TRUE(platform.lastWebView()->loads.empty());
  // The late answer starts the load and shows nothing a second time.
  auto held = std::move(platform.notificationCenter().heldStatusQueries);
  // The queries were moved out of the fake, so this answers the very one launching asked. The
  // activation count must stay at 1, as the window is already up.
  ASSERT_EQ(held.size(), 1u);
  held.front()(platform::AuthorizationStatus::authorized);
  pump();
  EXPECT_EQ(platform.lastWebView()->loads.size(), 1u);
  EXPECT_EQ(platform.application().activateCount, 1u);
}

TEST_F(AppDelegateTest, ReloadReloadsTheWorkspace) {
  AppMemory(defaults).remember(acme);
  launch();
  ASSERT_NE(app->window()->web(), nullptr);
  const auto webView = platform.lastWebView();
  const auto reloadsBefore = webView->reloadCount;
  const auto loadsBefore = webView->loads.size();
  platform.application().fireMenu(MenuAction::reload);
  pump();
  // A reload may be carried out as a reload of the view or as a fresh load of the address. Adding
  // both counts accepts either, but insists on exactly one.
  EXPECT_EQ(webView->reloadCount + webView->loads.size(), reloadsBefore + loadsBefore + 1);
}

TEST_F(AppDelegateTest, ZoomStepsAreRememberedPerCompanyAcrossRuns) {
  const Company other{"Other", "other." + settings().serviceDomain};
  // False, because no delegate exists yet to take menu actions.
  EXPECT_FALSE(platform.application().fireMenu(MenuAction::zoomIn));
  launch();
  // Before any workspace there is nothing to zoom and nothing is stored.
  platform.application().fireMenu(MenuAction::zoomIn);
  EXPECT_FALSE(state()->pageZoom(acme.host));

  AppMemory(defaults).remember(acme);
  // The old delegate is released first. Assigning straight over it in launch() would build the new
  // one while the old one was still alive, which is not how two runs follow each other.
  app = nullptr;
  launch();
  const auto view = platform.lastWebView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->zoom, 1.0);
  // The steps walk along neighbouring levels: 1.0, 1.1, 1.25, back down to 0.9, then reset to 1.0.
  // They end on 1.25, the factor the next run is expected to open with.
  const struct {
    MenuAction action;
    double zoom;
  } steps[] = {
      {MenuAction::zoomIn, 1.1},  {MenuAction::zoomIn, 1.25}, {MenuAction::zoomOut, 1.1},
      {MenuAction::zoomOut, 1.0}, {MenuAction::zoomOut, 0.9}, {MenuAction::actualSize, 1.0},
      {MenuAction::zoomIn, 1.1},  {MenuAction::zoomIn, 1.25},
  };
  for (const auto& step : steps) {
    platform.application().fireMenu(step.action);
    EXPECT_DOUBLE_EQ(view->zoom, step.zoom);
    // state() opens the folder afresh, so this shows that the step was stored at once and not
    // merely kept in the running delegate.
    EXPECT_DOUBLE_EQ(PageZoom(state()).zoomFor(acme.host), step.zoom);
  }

  // The next run opens Acme at its factor; another company starts at actual size.
  app = nullptr;
  launch();
  EXPECT_DOUBLE_EQ(platform.lastWebView()->zoom, 1.25);
  AppMemory(defaults).remember(other);
  app = nullptr;
  launch();
  EXPECT_DOUBLE_EQ(platform.lastWebView()->zoom, 1.0);
  EXPECT_DOUBLE_EQ(PageZoom(state()).zoomFor(acme.host), 1.25);
}

// The defaults hold only the company and the installation identifier: what an
// older version kept there moves to the local state, and a change of company
// forgets the zoom levels with the website data.
TEST_F(AppDelegateTest, ZoomAndTheNoticeLiveOutsideTheDefaultsAndZoomLeavesWithTheCompany) {
  const Company other{"Other", "other." + settings().serviceDomain};
  // These three keys play the part of the older version's leftovers. The second belongs to a
  // company that is not the current one, and it has to move as well.
  defaults->set("pageZoom." + acme.host, std::string("1.25"));
  defaults->set("pageZoom." + other.host, std::string("0.67"));
  defaults->set("BackgroundNoticeShown", std::string("1"));
  AppMemory(defaults).remember(acme);
  // Called for its effect: the identifier is then in the defaults, which is why two keys are
  // expected after launch.
  AppMemory(defaults).installationID();
  launch();
  EXPECT_DOUBLE_EQ(platform.lastWebView()->zoom, 1.25);
  auto keys = defaults->keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"company", "installationID"}));
  EXPECT_DOUBLE_EQ(*state()->pageZoom(other.host), 0.67);
  // False means the window was hidden and not closed. Without the carried-over flag, this first
  // close would have posted the notice.
  EXPECT_EQ(window().requestClose(), false);
  EXPECT_TRUE(platform.notificationCenter().added.empty()) << "the notice was shown before";

  platform.application().fireMenu(MenuAction::zoomIn);
  EXPECT_DOUBLE_EQ(*state()->pageZoom(acme.host), 1.5);
  EXPECT_EQ(defaults->keys().size(), 2u);

  platform.application().fireMenu(MenuAction::changeCompany);
  pump();
  // The fake holds back the removal of website data until it is told to go on, so the change of
  // company needs a pump before and another after. Only then are the stored zoom levels looked at,
  // those of both companies.
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_EQ(defaults->keys(), std::vector<std::string>{"installationID"});
  EXPECT_FALSE(state()->pageZoom(acme.host));
  EXPECT_FALSE(state()->pageZoom(other.host));
}

TEST_F(AppDelegateTest, FailurePagesAndTheFindBarAreInTheUsersLanguage) {
  AppMemory(defaults).remember(acme);
  launch({"ar-EG"});
  const auto& findBar = window().spec.findBar;
  EXPECT_EQ(findBar.direction, platform::LayoutDirection::rightToLeft);
  EXPECT_EQ(findBar.placeholder, "البحث في الصفحة");
  // The window puts the count in, kept in its own direction.
  EXPECT_EQ(findBar.matches, "النتائج: \u2068%@\u2069");
  const auto& pages = platform.lastWebView()->configuration.failurePages;
  const Texts arabic(Wording({"ar"}));
  for (const auto& [page, title] : {std::pair{pages.offline, Text::offlineTitle},
                                    std::pair{pages.notAnswering, Text::notAnsweringTitle},
                                    std::pair{pages.certificate, Text::certificateTitle}}) {
    // The page carries the plain language "ar" although the user's setting is "ar-EG", and the
    // direction goes with it.
    EXPECT_NE(page.find("lang=\"ar\" dir=\"rtl\""), std::string::npos);
    EXPECT_NE(page.find(arabic(title)), std::string::npos);
    EXPECT_NE(page.find(arabic(Text::tryAgain)), std::string::npos);
  }
}

TEST_F(AppDelegateTest, ClosedWindowComesBackOnReopenWithTheSameScreen) {
  AppMemory(defaults).remember(acme);
  launch();
  const auto webView = window().webView();
  ASSERT_NE(webView, nullptr);
  EXPECT_EQ(window().requestClose(), false);
  EXPECT_FALSE(window().visible);

  EXPECT_TRUE(platform.application().fireReopen());
  // The same event again, now with a window already visible. It must neither make a second window
  // nor replace the web view.
  EXPECT_TRUE(app->applicationShouldHandleReopen(true));
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(window().webView(), webView);
  EXPECT_EQ(window().title(), "Acme");
  EXPECT_EQ(platform.windows.size(), 1u);
  EXPECT_EQ(platform.application().quitCount, 0u);
}

TEST_F(AppDelegateTest, ChangeCompanyFromTheMenuReturnsAtOnceAndEndsOnTheEmailStep) {
  AppMemory(defaults).remember(acme);
  launch();
  // The menu call returns with the company still remembered and the page still shown. The first
  // pump forgets the company and shows a busy start screen; the second, after the removals are
  // released, finishes the change.
  platform.application().fireMenu(MenuAction::changeCompany);
  // Nothing has happened yet: the change runs from a task.
  EXPECT_EQ(app->window()->memory().company(), acme);
  EXPECT_TRUE(window().showsWeb());
  pump();
  EXPECT_EQ(app->window()->memory().company(), std::nullopt);
  EXPECT_TRUE(window().showsStart()) << "the leaving start screen shows at once";
  EXPECT_TRUE(app->window()->start()->busy()) << "and takes nothing until the data is gone";
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_TRUE(window().showsStart());
}

// Builds the request as the notification centre would hand it back on a click, with the page's own
// id both as the identifier and under "page".
platform::NotificationRequest clickedNotification(const std::string& pageID) {
  platform::NotificationRequest request;
  request.identifier = pageID;
  request.userInfo["page"] = pageID;
  return request;
}

TEST_F(AppDelegateTest, NotificationClickRestoresTheWindowThenRunsTheClickScript) {
  AppMemory(defaults).remember(acme);
  launch();
  window().miniaturize();
  // Counts are taken here because launching has already activated the application once and may
  // have run scripts of its own.
  const auto activations = platform.application().activateCount;
  const auto webView = platform.lastWebView();
  const auto evaluatedBefore = webView->evaluated.size();

  platform.notificationCenter().click(clickedNotification("n7"));
  pump();
  EXPECT_FALSE(window().miniaturized);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(platform.application().activateCount, activations + 1);
  ASSERT_EQ(webView->evaluated.size(), evaluatedBefore + 1);
  EXPECT_EQ(webView->evaluated.back(), NotificationBridge::clickedScript("n7"));
}

TEST_F(AppDelegateTest, NotificationClickWithoutWorkspaceOnlyBringsTheWindowForward) {
  launch();
  // Hidden first, so that the window being visible afterwards can only come from the click.
  window().orderOut();
  platform.notificationCenter().click(clickedNotification("n1"));
  pump();
  EXPECT_TRUE(window().visible);
  EXPECT_TRUE(platform.webViews.empty());
}

TEST_F(AppDelegateTest, TheFirstCloseTellsOnceAcrossRunsThatTheAppKeepsRunning) {
  launch({"de-DE"});
  auto& center = platform.notificationCenter();
  EXPECT_TRUE(center.added.empty()) << "nothing before a close";

  EXPECT_EQ(window().requestClose(), false);
  ASSERT_EQ(center.added.size(), 1u);
  // A copy, because it is used again after a second delegate has been launched over the same
  // notification centre.
  const auto notice = center.added[0];
  EXPECT_EQ(notice.title, "Holmvik läuft weiter");
  ASSERT_EQ(notice.actions.size(), 1u);
  EXPECT_EQ(notice.actions[0].identifier, "quit");
  EXPECT_EQ(notice.actions[0].title, "Beenden");
  EXPECT_EQ(app->unreadCount()->count(), 0u) << "the app's own notice is no page's";

  // Again in this run, and in the next run over the same defaults.
  app->applicationShouldHandleReopen(false);
  EXPECT_EQ(window().requestClose(), false);
  app.reset();
  launch({"de-DE"});
  EXPECT_EQ(window().requestClose(), false);
  // The fake centre outlives both delegates, so one entry here covers all three closes: two in the
  // first run and one in the second.
  EXPECT_EQ(center.added.size(), 1u);

  // A click on the notice brings the closed window back; its button quits.
  ASSERT_FALSE(window().visible);
  const auto activations = platform.application().activateCount;
  center.click(notice);
  pump();
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(platform.application().activateCount, activations + 1);
  EXPECT_EQ(platform.application().quitCount, 0u);
  // An action with an unknown identifier must not quit, so the button is recognised by its
  // identifier and not by the mere fact that one was pressed.
  center.chooseAction(notice, "something-else");
  pump();
  EXPECT_EQ(platform.application().quitCount, 0u);
  center.chooseAction(notice, "quit");
  pump();
  EXPECT_EQ(platform.application().quitCount, 1u);
}

TEST_F(AppDelegateTest, ThePagesNotificationsCountOnTheLauncherUntilTheWindowIsFocused) {
  AppMemory(defaults).remember(acme);
  launch();
  window().setActive(false);
  app->notifier()->show(NotificationBridge::Shown{"n1", "A", "", "", false});
  app->notifier()->show(NotificationBridge::Shown{"n2", "B", "", "", false});
  window().setActive(true);
  // Two notifications while the window is inactive publish 1 and then 2, and making it active
  // publishes 0. The list also shows that no value is published twice.
  EXPECT_EQ(platform.launcherBadge().published, (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(AppDelegateTest, AClosedWindowIsNotSeenEvenWhenTheFocusStaysOnIt) {
  AppMemory(defaults).remember(acme);
  launch();
  window().setActive(true);
  EXPECT_EQ(window().requestClose(), false);
  app->notifier()->show(NotificationBridge::Shown{"n1", "A", "", "", false});
  // The fake window is still marked active after the close, so focus alone would count the
  // notification as seen. The list holds just the 1, so focusing with nothing unread published no
  // 0.
  EXPECT_EQ(platform.launcherBadge().published, (std::vector<std::size_t>{1}));
}

}  // namespace
}  // namespace holmvik
