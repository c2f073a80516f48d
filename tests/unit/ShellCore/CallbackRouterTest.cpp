/*
 * Runs a CallbackRouter through add, route and remove, and records what reaches its receivers. The
 * tests expect a receiver to be used up by its first matching URL, the latest one added to be
 * served before older ones, and a URL that finds no receiver to be lost.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellCore/CallbackRouter.h"

namespace holmvik::shell {
namespace {

const std::string kCallback = "com.holmvik.desktop://auth-done?code=abc";

// What reaches a pending sign-in: URLs from outside are untrusted, so only the
// first one on the attempt's own scheme is taken.
TEST(CallbackRouterTest, OnlyTheFirstURLOnTheWaitedSchemeArrives) {
  const struct {
    const char* name;
    bool waiting;
    std::vector<std::string> urls;
    // The exact strings expected, in order: a URL whose scheme is in capitals must match and still
    // arrive as it was sent.
    std::vector<std::string> received;
  } cases[] = {
      {"no pending sign-in", false, {kCallback}, {}},
      {"the callback", true, {kCallback}, {kCallback}},
      {"scheme in another case",
       true,
       {"COM.Holmvik.Desktop://auth-done?code=abc"},
       {"COM.Holmvik.Desktop://auth-done?code=abc"}},
      {"a second callback for the same attempt",
       true,
       {kCallback, "com.holmvik.desktop://auth-done?code=second"},
       {kCallback}},
      {"another scheme, then the callback",
       true,
       {"https://acme.example/auth-done?code=abc", "com.holmvik.desktop.evil://auth-done?code=x",
        "not a url", kCallback},
       {kCallback}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackRouter router;
    std::vector<std::string> received;
    if (c.waiting) {
      router.add("com.holmvik.desktop", [&](const std::string& url) { received.push_back(url); });
    }
    // The whole list goes in as one call. In the last row three URLs pass without using up the
    // receiver, and the fourth is delivered. "com.holmvik.desktop.evil" begins with the waited
    // scheme, so comparing prefixes would wrongly deliver it.
    router.route(c.urls);
    EXPECT_EQ(received, c.received);
  }
}

TEST(CallbackRouterTest, AURLBeforeTheAttemptOrAfterItEndedIsNotKept) {
  CallbackRouter router;
  std::vector<std::string> received;
  router.route({kCallback});  // nobody waits: dropped, not queued
  const auto id =
      router.add("com.holmvik.desktop", [&](const std::string& url) { received.push_back(url); });
  EXPECT_TRUE(received.empty());
  router.remove(id);  // the attempt was cancelled
  router.route({kCallback});
  EXPECT_TRUE(received.empty());
}

TEST(CallbackRouterTest, TheNewestAttemptIsServedAndMayStartAnother) {
  CallbackRouter router;
  std::vector<std::string> order;
  router.add("com.holmvik.desktop", [&](const std::string&) { order.push_back("older"); });
  router.add("com.holmvik.desktop", [&](const std::string&) {
    order.push_back("newer");
    // A receiver that starts a new attempt from inside its call.
    router.add("com.holmvik.desktop", [&](const std::string&) { order.push_back("restarted"); });
  });
  // The first call runs "newer", which adds "restarted". That is now the latest receiver, so the
  // second call goes to it and the third to "older". The fourth finds nobody and adds nothing to
  // the order.
  router.route({kCallback});
  router.route({kCallback});
  router.route({kCallback});
  router.route({kCallback});
  EXPECT_EQ(order, (std::vector<std::string>{"newer", "restarted", "older"}));
}

}  // namespace
}  // namespace holmvik::shell
