#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"

// A page that shows notifications in a loop gets a bounded number of them on
// the desktop; nothing already shown is ever taken away for it, and a page
// that behaves gets all of its notifications.

namespace holmvik {
namespace {

using NotificationBridge::Shown;

class NotificationFloodTest : public testing::Test {
 protected:
  NotificationFloodTest() { center().setDelegate(notifier); }
  fake::FakeNotificationCenter& center() { return platform.notificationCenter(); }
  void show(int i, std::string tag = "") {
    notifier->show(Shown{"n" + std::to_string(i), "t", "", std::move(tag), false});
  }

  fake::FakePlatform platform;
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
};

TEST_F(NotificationFloodTest, ALoopGetsABurstThenOneAnIntervalAndNothingIsWithdrawn) {
  for (int i = 1; i <= 10000; ++i) show(i);
  EXPECT_EQ(center().added.size(), Notifier::burst);
  EXPECT_EQ(notifier->pageIDs().size(), Notifier::burst);

  // Room comes back one at a time; the loop goes on and takes each.
  platform.dispatcher().advance(Notifier::refill);
  for (int i = 10001; i <= 10100; ++i) show(i);
  EXPECT_EQ(center().added.size(), Notifier::burst + 1);

  // Replacing one on screen adds nothing to the desktop: still shown. A new
  // tag would add one.
  const std::size_t before = center().added.size();
  show(5);
  EXPECT_EQ(center().added.size(), before + 1);
  show(20000, "status");
  EXPECT_EQ(center().added.size(), before + 1);

  // The page closing its notifications makes room again: 31 are up.
  notifier->close("n2");
  show(30000);
  EXPECT_EQ(center().added.size(), before + 1);
  notifier->close("n3");
  show(30000);
  EXPECT_EQ(center().added.size(), before + 2);
  EXPECT_EQ(center().added.back().userInfo.at("page"), "n30000");

  EXPECT_EQ(center().removedDelivered.size(), 2u) << "only the page's own closes";
  EXPECT_TRUE(center().removedAll.empty());
}

// A burst of unread messages after a reconnect, then a steady chat: all shown,
// also when none is ever closed.
TEST_F(NotificationFloodTest, AnHonestPageGetsEveryNotification) {
  int shown = 0;
  for (; shown < static_cast<int>(Notifier::burst); ++shown) show(shown);
  for (int minute = 0; minute < 10; ++minute) {
    for (int second = 0; second < 60; ++second) {
      platform.dispatcher().advance(Notifier::refill);
      show(shown++);
    }
  }
  EXPECT_EQ(center().added.size(), static_cast<std::size_t>(shown));
  EXPECT_TRUE(center().removedDelivered.empty());
}

}  // namespace
}  // namespace holmvik
