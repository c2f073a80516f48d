/*
 * Checks how messages posted by the page's script become notifications, and what the script gets
 * back. A test posts a JSON-like body through the view together with the frame it claims to come
 * from, pumps the dispatcher, and reads the fake notification center and the script's answer. The
 * controller first decides whether the sender may speak at all, then passes "show" and "close" on
 * to the notifier and answers "ask" with a permission.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WebControllerTest.h"

namespace holmvik {
namespace {

TEST_F(WebControllerTest, ScriptMessagesOnlyFromTheOwnTopLevelPage) {
  // A message counts only from a main frame on the workspace's https address. The frame's own URL
  // decides when there is one: the foreign frame is refused although the view shows an own page.
  // Only a frame without a URL is judged by the view's current URL, and with neither the message
  // is dropped.
  const struct {
    const char* name;
    platform::FrameInfo frame;
    std::optional<std::string> pageURL;
    bool posted;
  } cases[] = {
      {"own main frame", {true, "https://acme.holmvik.com/chat"}, std::nullopt, true},
      {"frame without URL, own page", {true, std::nullopt}, "https://acme.holmvik.com/", true},
      {"own sub-frame",
       {false, "https://acme.holmvik.com/chat"},
       "https://acme.holmvik.com/",
       false},
      {"foreign main frame", {true, "https://evil.example/"}, "https://acme.holmvik.com/", false},
      {"own host over http", {true, "http://acme.holmvik.com/"}, std::nullopt, false},
      {"no address at all", {true, std::nullopt}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.notificationCenter().added.clear();
    view().currentURL = c.pageURL;
    const auto answer = view().postMessage(handler, showBody("n1", false), c.frame);
    pump();
    ASSERT_EQ(answer.count(), 1u);
    // A refused message gets the same empty answer as an accepted one, so the script is never left
    // waiting.
    EXPECT_EQ(answer.value(), fake::ScriptAnswer{});
    EXPECT_EQ(platform.notificationCenter().added.size(), c.posted ? 1u : 0u);
  }
  EXPECT_EQ(broughtForward, 0);
}

TEST_F(WebControllerTest, ShowAndCloseReachTheNotifier) {
  const platform::FrameInfo page{true, "https://acme.holmvik.com/"};
  view().postMessage(handler, showBody("n1", true), page);
  view().postMessage(handler, JsValue::Object{{"kind", "close"}, {"id", "n9"}}, page);
  // A body that is not an object must be ignored without disturbing the messages around it.
  view().postMessage(handler, JsValue("not a message"), page);
  pump();
  ASSERT_EQ(platform.notificationCenter().added.size(), 1u);
  EXPECT_TRUE(platform.notificationCenter().added[0].sound);
  // Only "n1" asked for interaction, and that is what brings the app forward; the previous test
  // posts without it and expects no call.
  EXPECT_EQ(broughtForward, 1);
  // "n9" was never shown, so closing it must not reach the notification center.
  EXPECT_TRUE(platform.notificationCenter().removedDelivered.empty());

  const auto closed =
      view().postMessage(handler, JsValue::Object{{"kind", "close"}, {"id", "n1"}}, page);
  pump();
  EXPECT_EQ(closed.value(), fake::ScriptAnswer{});
  EXPECT_EQ(platform.notificationCenter().removedDelivered,
            (std::vector<std::vector<std::string>>{{"n1"}}));
}

TEST_F(WebControllerTest, AskRepliesWithTheResultingPermission) {
  const struct {
    const char* name;
    bool grant;
    std::optional<std::string> error;
    const char* expected;
  } cases[] = {
      {"user allows", true, std::nullopt, "granted"},
      {"user refuses", false, std::nullopt, "denied"},
      {"request fails", false, "unavailable", "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& center = platform.notificationCenter();
    // The status is put back for each case, since a permission already decided would leave nothing
    // to ask.
    center.status = platform::AuthorizationStatus::notDetermined;
    center.grantAnswer = c.grant;
    center.errorAnswer = c.error;
    center.authorizationRequests.clear();
    const auto answer = view().postMessage(handler, JsValue::Object{{"kind", "ask"}},
                                           platform::FrameInfo{true, "https://acme.holmvik.com/"});
    pump();
    using platform::AuthorizationOption;
    ASSERT_EQ(center.authorizationRequests.size(), 1u);
    EXPECT_TRUE(
        center.authorizationRequests[0] ==
        (AuthorizationOption::alert | AuthorizationOption::sound | AuthorizationOption::badge));
    ASSERT_EQ(answer.count(), 1u);
    // A failed request is not a refusal: the script hears "default", meaning undecided, rather
    // than "denied".
    EXPECT_EQ(answer.value(), (fake::ScriptAnswer{JsValue(c.expected), std::nullopt}));
  }
}
}  // namespace
}  // namespace holmvik
