/*
 * Checks how a page's notifications become requests to the notification center, and how
 * dismissals, clicks and permission come back. The notifier is the fake center's delegate: show()
 * and close() go out to the center, while dismiss(), click() and present() come in from it.
 * Between the two stands pageIDs(), which maps a request's identifier to the page's id. The
 * identifier is the page id itself, or "tag:" and the tag when there is one, so notifications with
 * the same tag share one entry. Answers to the page travel through the dispatcher and need
 * runUntilIdle() before they can be checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"

namespace holmvik {
namespace {

using NotificationBridge::Permission;
using NotificationBridge::Shown;
using platform::AuthorizationStatus;

// Builds a request as the center would hand it back, with only the two fields set that these tests
// rely on. Without userInfo it is a notification that carries no page id.
platform::NotificationRequest delivered(std::string identifier,
                                        std::map<std::string, std::string> userInfo = {}) {
  platform::NotificationRequest request;
  request.identifier = std::move(identifier);
  request.userInfo = std::move(userInfo);
  return request;
}

class NotifierTest : public testing::Test {
 protected:
  // Without the delegate, dismissals, clicks and presentation questions from the center would not
  // reach the notifier.
  NotifierTest() { center().setDelegate(notifier); }

  fake::FakeNotificationCenter& center() { return platform.notificationCenter(); }

  // Declared before notifier, whose initializer takes its center and dispatcher from here; members
  // are initialized in the order of declaration and destroyed in reverse.
  fake::FakePlatform platform;
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
};

TEST_F(NotifierTest, PermissionReadsTheSettingsWithoutAsking) {
  const struct {
    AuthorizationStatus status;
    Permission expected;
  } cases[] = {
      {AuthorizationStatus::notDetermined, Permission::notAsked},
      {AuthorizationStatus::denied, Permission::denied},
      {AuthorizationStatus::authorized, Permission::granted},
      {AuthorizationStatus::provisional, Permission::granted},
      {AuthorizationStatus::ephemeral, Permission::granted},
  };
  // Five system states fold into three for the page: provisional and ephemeral count as granted.
  for (const auto& c : cases) {
    center().status = c.status;
    fake::Capture<Permission> answer;
    notifier->permission(answer.callback());
    platform.dispatcher().runUntilIdle();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), c.expected) << static_cast<int>(c.status);
  }
  // Holds for notDetermined too: reading the permission must not bring up the system's question to
  // the user.
  EXPECT_TRUE(center().authorizationRequests.empty());
}

TEST_F(NotifierTest, ShowPostsTheContentWithSoundOnlyWhenInteractionIsRequired) {
  notifier->show(Shown{"n1", "Hello", "World", "", false});
  notifier->show(Shown{"n2", "Call", "Anna is calling", "call", true});

  ASSERT_EQ(center().added.size(), 2u);
  const auto& quiet = center().added[0];
  EXPECT_EQ(quiet.identifier, "n1");
  EXPECT_EQ(quiet.title, "Hello");
  EXPECT_EQ(quiet.body, "World");
  // The page's id travels in userInfo under "page". For a tagged notification this is the only
  // place in the request that has it, as the identifier is then "tag:call" and not "n2".
  EXPECT_EQ(quiet.userInfo, (std::map<std::string, std::string>{{"page", "n1"}}));
  EXPECT_FALSE(quiet.sound);

  const auto& loud = center().added[1];
  EXPECT_EQ(loud.identifier, "tag:call");
  EXPECT_EQ(loud.userInfo, (std::map<std::string, std::string>{{"page", "n2"}}));
  EXPECT_TRUE(loud.sound);

  EXPECT_EQ(notifier->pageIDs(),
            (std::map<std::string, std::string>{{"n1", "n1"}, {"tag:call", "n2"}}));
}

TEST_F(NotifierTest, SameTagReplacesTheEntryAndCloseFollowsTheNewerPageID) {
  notifier->show(Shown{"n1", "Chat", "first", "chat", false});
  notifier->show(Shown{"n2", "Chat", "second", "chat", false});
  EXPECT_EQ(notifier->pageIDs(), (std::map<std::string, std::string>{{"tag:chat", "n2"}}));

  // The second show overwrote the entry, so "n1" no longer stands for anything on screen. Closing
  // it must not take the newer notification away.
  notifier->close("n1");
  EXPECT_TRUE(center().removedDelivered.empty());
  EXPECT_TRUE(center().removedPending.empty());

  notifier->close("n2");
  EXPECT_TRUE(notifier->pageIDs().empty());
  EXPECT_EQ(center().removedDelivered, (std::vector<std::vector<std::string>>{{"tag:chat"}}));
  // Both lists are asked, because a request that was just added may not have been delivered yet.
  EXPECT_EQ(center().removedPending, (std::vector<std::vector<std::string>>{{"tag:chat"}}));
}

TEST_F(NotifierTest, CloseRemovesEveryIdentifierOfThePageIDAndNothingElse) {
  notifier->show(Shown{"n1", "a", "", "", false});
  // The same page id under two identifiers: "n1" from the untagged show and "tag:x" from this one.
  notifier->show(Shown{"n1", "b", "", "x", false});
  notifier->show(Shown{"n3", "c", "", "", false});

  notifier->close("unknown");
  EXPECT_TRUE(center().removedDelivered.empty());

  notifier->close("n1");
  EXPECT_EQ(notifier->pageIDs(), (std::map<std::string, std::string>{{"n3", "n3"}}));
  const std::vector<std::string> both{"n1", "tag:x"};
  // The outer vector holds calls and the inner one identifiers, so both must go in a single call.
  EXPECT_EQ(center().removedDelivered, (std::vector<std::vector<std::string>>{both}));
  EXPECT_EQ(center().removedPending, (std::vector<std::vector<std::string>>{both}));
}

// A page that shows notification after notification, each one closed by the
// server: the notifier keeps only what is still on screen.
TEST_F(NotifierTest, NotificationsTheServerClosedAreForgotten) {
  for (int i = 0; i < 1000; ++i) {
    const std::string id = "n" + std::to_string(i);
    notifier->show(Shown{id, "t", "", "", false});
    center().dismiss(delivered(id, {{"page", id}}));
  }
  // Still taken after a thousand shows, although the dispatcher's clock has not moved.
  notifier->show(Shown{"kept", "t", "", "", false});
  EXPECT_EQ(notifier->pageIDs(), (std::map<std::string, std::string>{{"kept", "kept"}}));
  // Closing what the server already closed asks nothing of it.
  center().removedDelivered.clear();
  notifier->close("n1");
  EXPECT_TRUE(center().removedDelivered.empty());
}

// The server's close of a replaced notification can come after its successor
// was shown: only the closed one's page id is forgotten.
TEST_F(NotifierTest, ALateCloseOfAReplacedNotificationKeepsTheNewerOne) {
  notifier->show(Shown{"n1", "Chat", "first", "chat", false});
  // A copy, since the next show adds to the same list. It has the identifier "tag:chat" with the
  // page id "n1".
  const auto first = center().added.back();
  notifier->show(Shown{"n2", "Chat", "second", "chat", false});
  // The identifier matches the current entry but the page id does not, "n1" against "n2", so the
  // entry has to stay. Comparing the identifier alone would lose the newer notification, and the
  // close below would find nothing.
  center().dismiss(first);
  EXPECT_EQ(notifier->pageIDs(), (std::map<std::string, std::string>{{"tag:chat", "n2"}}));

  notifier->close("n2");
  EXPECT_EQ(center().removedDelivered, (std::vector<std::vector<std::string>>{{"tag:chat"}}));

  // The close of the one on screen forgets it.
  notifier->show(Shown{"n3", "Chat", "third", "chat", false});
  center().dismiss(center().added.back());
  EXPECT_TRUE(notifier->pageIDs().empty());
}

// A user away from a busy chat: nothing the page did not close is withdrawn.
TEST_F(NotifierTest, UnseenNotificationsStayUntilThePageClosesThem) {
  for (int i = 1; i <= 21; ++i) {
    const std::string id = "n" + std::to_string(i);
    notifier->show(Shown{id, "t", "", "", false});
  }
  EXPECT_TRUE(center().removedDelivered.empty());
  EXPECT_TRUE(center().removedPending.empty());
  EXPECT_EQ(notifier->pageIDs().size(), 21u);

  // The oldest of the 21 is still known, so the page can close it long after it was shown.
  notifier->close("n1");
  EXPECT_EQ(center().removedDelivered, (std::vector<std::vector<std::string>>{{"n1"}}));
}

// A server that keeps everything and a page that never closes, at the pace
// a page may keep up: the notifier's memory stays bounded, and still nothing
// is withdrawn.
TEST_F(NotifierTest, AFloodIsBoundedInMemoryWithoutWithdrawingAnything) {
  const std::size_t shown = Notifier::maxRemembered + 5;
  for (std::size_t i = 1; i <= shown; ++i) {
    const std::string id = "n" + std::to_string(i);
    notifier->show(Shown{id, "t", "", "", false});
    // One refill for each show keeps the limit on the rate out of the way; this test is about
    // memory alone.
    platform.dispatcher().advance(Notifier::refill);
  }
  EXPECT_EQ(center().added.size(), shown);
  EXPECT_TRUE(center().removedDelivered.empty());
  EXPECT_TRUE(center().removedPending.empty());
  EXPECT_EQ(notifier->pageIDs().size(), Notifier::maxRemembered);
  // Five more than the limit were shown, so n1 to n5 are forgotten and n6 is the oldest kept. Age
  // decides, not the map's order, in which "n10" comes before "n5". Forgotten is not withdrawn:
  // the center was asked to remove nothing.
  EXPECT_EQ(notifier->pageIDs().count("n5"), 0u);
  EXPECT_EQ(notifier->pageIDs().count("n6"), 1u);
}

TEST_F(NotifierTest, NotificationsArePresentedWhileTheAppIsInFront) {
  // The system shows no banner for an app in front unless its delegate asks for one, so these
  // options are what makes the notification visible.
  const auto options = center().present(delivered("n1"));
  ASSERT_EQ(options.count(), 1u);
  using platform::PresentationOption;
  EXPECT_TRUE(options.value() ==
              (PresentationOption::banner | PresentationOption::list | PresentationOption::sound));
}

TEST_F(NotifierTest, ClickAnswersAtOnceAndReportsThePageIDFromTheMainLoop) {
  std::vector<std::string> clicked;
  int activated = 0;
  notifier->onClick = [&](const std::string& id) { clicked.push_back(id); };
  notifier->onActivate = [&] { ++activated; };

  notifier->show(Shown{"n7", "t", "", "room", false});
  const auto done = center().click(center().added.back());
  // The center has its answer before the dispatcher runs, so it does not wait for whatever the
  // click leads to.
  EXPECT_EQ(done.count(), 1u);
  EXPECT_TRUE(clicked.empty());

  platform.dispatcher().runUntilIdle();
  // The id comes from userInfo: "n7", not the identifier "tag:room".
  EXPECT_EQ(clicked, std::vector<std::string>{"n7"});
  EXPECT_EQ(activated, 0);
}

TEST_F(NotifierTest, ClickWithoutPageIDOnlyActivatesAndClickWithoutCallbackIsDropped) {
  std::vector<std::string> clicked;
  int activated = 0;
  notifier->onActivate = [&] { ++activated; };

  EXPECT_EQ(center().click(delivered("other")).count(), 1u);
  // No onClick: a click with a page id goes nowhere.
  EXPECT_EQ(center().click(delivered("n1", {{"page", "n1"}})).count(), 1u);
  platform.dispatcher().runUntilIdle();
  // Only the first click counts. The one with a page id is dropped and does not fall back to
  // activating the app.
  EXPECT_EQ(activated, 1);

  // With both callbacks set, a click without a page id still goes to onActivate alone.
  notifier->onClick = [&](const std::string& id) { clicked.push_back(id); };
  center().click(delivered("other"));
  platform.dispatcher().runUntilIdle();
  EXPECT_EQ(activated, 2);
  EXPECT_TRUE(clicked.empty());
}

}  // namespace
}  // namespace holmvik
