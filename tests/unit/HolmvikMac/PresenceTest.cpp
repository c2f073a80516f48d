// The app's presence outside its window: the status item, start at login, and
// a start in the background.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/AppDelegate.h"
#include "HolmvikMac/StatusPresence.h"
#include "MacCore/AppMemory.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

using platform::MenuAction;
using Launch = AppDelegate::Launch;

// Runs the app delegate over the fake platform. launch() comes first in a test, as it makes the
// delegate and with it the window. The languages are set before the delegate is made, so that its
// texts can follow them.
class PresenceTest : public ::testing::Test {
 protected:
  void launch(Launch how = Launch::withWindow, std::vector<std::string> languages = {"en"}) {
    platform.workspace().languages = std::move(languages);
    app = AppDelegate::make(platform, defaults, std::filesystem::path("/nonexistent/answers.json"),
                            std::make_shared<LocalState>(stateFolder));
    app->applicationDidFinishLaunching(how);
    pump();
  }
  // Removing a folder that was never created is no error, so tests that write no state need no
  // special case.
  void TearDown() override { std::filesystem::remove_all(stateFolder); }
  void pump() { platform.dispatcher().runUntilIdle(); }
  fake::FakeWindow& window() { return *platform.lastWindow(); }
  fake::FakeStatusItem& item() { return platform.statusItem(); }
  // Empty means that the menu mark was never set, which is different from a mark set to off.
  std::optional<bool> checked() {
    const auto& marks = platform.application().checked;
    const auto it = marks.find(MenuAction::startAtLogin);
    return it == marks.end() ? std::nullopt : std::optional<bool>(it->second);
  }

  fake::FakePlatform platform;
  std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
  // The process id and the test's name keep parallel runs apart. The name can be read here because
  // the fixture is built anew for each test, while that test is the current one.
  std::filesystem::path stateFolder =
      std::filesystem::temp_directory_path() /
      ("holmvik-unit-presence-" + std::to_string(::getpid()) + "-" +
       testing::UnitTest::GetInstance()->current_test_info()->name());
  // Declared last and so destroyed first, while the platform it works on still exists.
  std::shared_ptr<AppDelegate> app;
};

TEST(StatusPresenceState, WaitingNotificationsAskForAttentionAndShowTheirNumber) {
  const struct {
    std::size_t count;
    const char* language;
    bool attention;
    std::string detail;
  } cases[] = {
      {0, "en", false, ""},
      {1, "en", true, "Unread notifications: 1"},
      {12, "de", true, "Ungelesene Mitteilungen: 12"},
      {3, "ar", true, "إشعارات غير مقروءة: 3"},
  };
  for (const auto& c : cases) {
    const auto state = StatusPresence::stateFor(c.count, Texts(c.language));
    EXPECT_EQ(state.count, c.count);
    EXPECT_EQ(state.needsAttention, c.attention) << c.count;
    EXPECT_EQ(state.title, "Holmvik");
    // The count follows the translated text, as in "Ungelesene Mitteilungen: 12"; with a count of
    // 0 there is no detail at all.
    EXPECT_EQ(state.detail, c.detail);
  }
}

TEST_F(PresenceTest, TheStatusItemFollowsTheUnreadCountAndItsMenuShowsOrQuits) {
  // A language with a region is enough to get the French texts.
  launch(Launch::withWindow, {"fr-FR"});
  ASSERT_EQ(item().installCount, 1u);
  ASSERT_EQ(item().menu.size(), 2u);
  EXPECT_EQ(item().menu[0].title, "Afficher Holmvik");
  EXPECT_EQ(item().menu[1].title, "Quitter");
  ASSERT_FALSE(item().states.empty());
  EXPECT_FALSE(item().states.back().needsAttention);

  // Two page notifications while the window is closed, then the user comes back.
  ASSERT_EQ(window().requestClose(), false);
  app->unreadCount()->shown("a");
  app->unreadCount()->shown("b");
  EXPECT_EQ(item().states.back().count, 2u);
  EXPECT_TRUE(item().states.back().needsAttention);
  // Notifications are counted by id: "a" and "b" make 2, and without "a" it is 1.
  app->unreadCount()->gone("a");
  EXPECT_EQ(item().states.back().count, 1u);

  // A click on the item brings the closed window back, and the focus clears the count.
  ASSERT_FALSE(window().visible);
  ASSERT_TRUE(item().activated);
  item().activated();
  EXPECT_TRUE(window().visible);
  window().setActive(true);
  EXPECT_EQ(item().states.back().count, 0u);
  EXPECT_FALSE(item().states.back().needsAttention);

  // "Show" does the same as the click; "Quit" ends the app.
  window().orderOut();
  item().menu[0].chosen();
  EXPECT_TRUE(window().visible);
  // Checked before "Quit" is chosen, so that the one quit below can only come from it.
  EXPECT_EQ(platform.application().quitCount, 0u);
  item().menu[1].chosen();
  EXPECT_EQ(platform.application().quitCount, 1u);
}

TEST_F(PresenceTest, StartAtLoginShowsTheSystemsRecordAndFlipsIt) {
  auto& login = platform.loginItem();
  login.enabled = true;  // left by an earlier run
  launch();
  // The mark was read from the login item at launch; the app's own store is empty here and could
  // not have supplied it.
  EXPECT_EQ(checked(), true);

  ASSERT_TRUE(platform.application().fireMenu(MenuAction::startAtLogin));
  EXPECT_FALSE(login.enabled);
  EXPECT_EQ(checked(), false);
  ASSERT_TRUE(platform.application().fireMenu(MenuAction::startAtLogin));
  EXPECT_TRUE(login.enabled);
  EXPECT_EQ(checked(), true);

  // Removed outside the app: the mark follows when the window comes forward.
  login.enabled = false;
  // The change above reached the app by no event, so becoming active is its occasion to read the
  // record again.
  window().setActive(true);
  EXPECT_EQ(checked(), false);

  // A refusal leaves the mark as the record is.
  login.refuses = true;
  ASSERT_TRUE(platform.application().fireMenu(MenuAction::startAtLogin));
  EXPECT_FALSE(login.enabled);
  // The mark is set from the record after the attempt. Simply flipping it would show true here
  // while the login item stays off.
  EXPECT_EQ(checked(), false);
}

TEST_F(PresenceTest, ABackgroundStartLoadsTheWorkspaceWithoutShowingTheWindow) {
  AppMemory(defaults).remember(Company{"Acme", "acme." + settings().serviceDomain});
  launch(Launch::inBackground);
  // Time moves on so that a window shown late by a timer would be caught as well.
  platform.dispatcher().advance(std::chrono::seconds(5));
  pump();
  EXPECT_FALSE(window().visible);
  // Stricter than the line above: a window shown for a moment and hidden again would pass there
  // but not here.
  EXPECT_EQ(window().showCount, 0u);
  EXPECT_TRUE(window().showsWeb()) << "the page loads, so that its notifications arrive";
  EXPECT_EQ(item().installCount, 1u);

  // Starting the app again shows the window.
  ASSERT_TRUE(platform.application().fireReopen());
  EXPECT_TRUE(window().visible);
}

}  // namespace
}  // namespace holmvik
