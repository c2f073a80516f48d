/*
 * Plays short sequences of notification and window events and compares the exact list of numbers
 * published to the launcher badge. Pages' notifications go through the notifier, which reports to
 * the unread count, while focus changes go to the count directly. Clicks and dismissals come back
 * from the fake centre through its delegate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/UnreadCount.h"

namespace holmvik {
namespace {

using NotificationBridge::Shown;

// One thing that happens to the page's notifications or the window.
struct Step {
  enum Kind { show, click, dismiss, pageCloses, focus, blur };
  Kind kind;
  std::string id = {};   // the page's notification id
  std::string tag = {};  // show only
};

class UnreadCountTest : public testing::Test {
 protected:
  UnreadCountTest() {
    notifier->setUnreadCount(unread);
    // Without the delegate, clicks and dismissals in the centre would not reach the notifier, and
    // the count would never go down for them.
    center().setDelegate(notifier);
  }

  fake::FakeNotificationCenter& center() { return platform.notificationCenter(); }

  // The request the centre got for the page's notification `id`.
  platform::NotificationRequest delivered(const std::string& id) {
    // Searches from the newest request back. The cases reuse ids such as "a" and the centre's list
    // is not cleared between them, so the oldest match could belong to an earlier case.
    for (auto it = center().added.rbegin(); it != center().added.rend(); ++it) {
      if (it->userInfo.at("page") == id) return *it;
    }
    ADD_FAILURE() << "never shown: " << id;
    return {};
  }

  void run(const Step& step) {
    switch (step.kind) {
      case Step::show:
        notifier->show(Shown{step.id, "Title", "Body", step.tag, false});
        break;
      case Step::click:
        center().click(delivered(step.id));
        break;
      case Step::dismiss:
        center().dismiss(delivered(step.id));
        break;
      case Step::pageCloses:
        notifier->close(step.id);
        break;
      case Step::focus:
        unread->windowActive(true);
        break;
      case Step::blur:
        unread->windowActive(false);
        break;
    }
    // Runs the queued work after each step, so a step is complete before the next one looks for
    // its request.
    platform.dispatcher().runUntilIdle();
  }

  fake::FakePlatform platform;
  std::shared_ptr<UnreadCount> unread = std::make_shared<UnreadCount>(platform.launcherBadge());
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
};

TEST_F(UnreadCountTest, CountsWhatIsOnScreenAndUnseenAndPublishesOnlyChanges) {
  // Only changes are published. With the same tag, "a" gives 1, "b" replaces it and the count
  // stays 1 unpublished, then "c" gives 2. In the seen-in-window case, focus brings 1 to 0,
  // dismissing "a" later publishes nothing, and "b" gives 1.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::size_t> published;
  } cases[] = {
      {"two shown, then the window is focused",
       {{Step::show, "a"}, {Step::show, "b"}, {Step::focus}},
       {1, 2, 0}},
      {"a click and a dismissal each take one away",
       {{Step::show, "a"}, {Step::show, "b"}, {Step::click, "a"}, {Step::dismiss, "b"}},
       {1, 2, 1, 0}},
      {"the page closes its notification",
       {{Step::show, "a"}, {Step::show, "b"}, {Step::pageCloses, "b"}},
       {1, 2, 1}},
      {"a replaced notification (same tag) counts once",
       {{Step::show, "a", "chat"}, {Step::show, "b", "chat"}, {Step::show, "c"}},
       {1, 2}},
      {"nothing counts while the window has the focus",
       {{Step::focus}, {Step::show, "a"}, {Step::blur}, {Step::show, "b"}},
       {1}},
      {"a notification seen in the window is not counted again when it leaves",
       {{Step::show, "a"}, {Step::focus}, {Step::blur}, {Step::dismiss, "a"}, {Step::show, "b"}},
       {1, 0, 1}},
      {"closing one that never counted changes nothing",
       {{Step::pageCloses, "zz"}, {Step::focus}, {Step::blur}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.launcherBadge().published.clear();
    // A new count starts each case at zero. The notifier stays the same, so it has to be pointed
    // at the new one.
    unread = std::make_shared<UnreadCount>(platform.launcherBadge());
    notifier->setUnreadCount(unread);
    for (const auto& step : c.steps) run(step);
    EXPECT_EQ(platform.launcherBadge().published, c.published);
  }
}

}  // namespace
}  // namespace holmvik
