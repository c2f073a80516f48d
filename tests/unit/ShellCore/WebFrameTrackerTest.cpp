// The bookkeeping behind the frame of navigations and capture requests, with
// a hand-set clock.

#include <gtest/gtest.h>

#include "ShellCore/WebFrameTracker.h"

namespace holmvik::shell {
namespace {

using namespace std::chrono_literals;
using Clock = WebFrameTracker::Clock;
using Match = WebFrameTracker::CaptureMatch;

TEST(WebFrameTracker, NavigationReportsMatchOnceAndExpire) {
  WebFrameTracker tracker;
  const auto t0 = Clock::time_point{} + 1h;
  tracker.noteNavigation("https://a.example/x", false, true, false, t0);
  EXPECT_FALSE(tracker.takeNavigation("https://a.example/y", false, t0));
  // Only a form report matches a submission with fields added.
  EXPECT_FALSE(tracker.takeNavigation("https://a.example/x?q=1", true, t0));
  auto guess = tracker.takeNavigation("https://a.example/x", false, t0);
  ASSERT_TRUE(guess);
  EXPECT_FALSE(guess->mainFrame);
  EXPECT_TRUE(guess->download);
  EXPECT_FALSE(tracker.takeNavigation("https://a.example/x", false, t0));  // used up

  // A GET form adds its fields to the address.
  tracker.noteNavigation("https://a.example/search", true, false, true, t0);
  EXPECT_TRUE(tracker.takeNavigation("https://a.example/search?q=1", true, t0));

  // A script navigation's report (no form flag) matches a form.submit() of
  // exactly its address.
  tracker.noteNavigation("https://a.example/post", true, false, false, t0);
  EXPECT_TRUE(tracker.takeNavigation("https://a.example/post", true, t0));

  // A report whose navigation the page cancelled does not linger.
  tracker.noteNavigation("https://a.example/late", true, false, false, t0);
  EXPECT_FALSE(tracker.takeNavigation("https://a.example/late", false, t0 + 11s));
}

TEST(WebFrameTracker, AllowedNavigationsAreKeptPerKindOfFrame) {
  WebFrameTracker tracker;
  const auto t0 = Clock::time_point{} + 1h;
  tracker.noteAllowed("https://a.example/", false, t0);
  // Allowed for a subframe is no answer for the top frame.
  EXPECT_FALSE(tracker.takeAllowed("https://a.example/", true, t0));
  EXPECT_TRUE(tracker.takeAllowed("https://a.example/", false, t0));
  EXPECT_FALSE(tracker.takeAllowed("https://a.example/", false, t0));

  tracker.expectOwnLoad("https://a.example/", t0);
  EXPECT_FALSE(tracker.takeOwnLoad("https://b.example/", t0));
  EXPECT_TRUE(tracker.takeOwnLoad("https://a.example/", t0));
  EXPECT_FALSE(tracker.takeOwnLoad("https://a.example/", t0));
}

TEST(WebFrameTracker, CaptureRequesterIsOnlyGivenWhenUnambiguous) {
  const auto t0 = Clock::time_point{} + 1h;
  WebFrameTracker::CaptureRequester requester;
  const WebFrameTracker::CaptureRequester top{"https://own.example", "https://own.example/", true,
                                              ""};
  const WebFrameTracker::CaptureRequester framed{"https://other.example", "https://other.example/w",
                                                 false, ""};
  {
    WebFrameTracker tracker;
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::none);
    tracker.noteCapture(top, t0);
    tracker.noteCapture(top, t0);  // audio and video asked one after the other
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::found);
    EXPECT_EQ(requester.origin, "https://own.example");
    EXPECT_TRUE(requester.mainFrame);
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::found);
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::none);
  }
  {
    // Two frames asking at once: which request is whose is unknown.
    WebFrameTracker tracker;
    tracker.noteCapture(top, t0);
    tracker.noteCapture(framed, t0);
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::ambiguous);
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::none);
  }
  {
    // At once, but for other devices: each request finds its own frame, in
    // either order; only frames that asked for the same devices are unclear.
    auto camera = top;
    camera.devices = "audio+video";
    auto mic = framed;
    mic.devices = "audio";
    WebFrameTracker tracker;
    tracker.noteCapture(mic, t0);
    tracker.noteCapture(camera, t0);
    EXPECT_EQ(tracker.takeCapture(t0, "audio+video", requester), Match::found);
    EXPECT_EQ(requester.origin, "https://own.example");
    EXPECT_EQ(tracker.takeCapture(t0, "audio", requester), Match::found);
    EXPECT_EQ(requester.origin, "https://other.example");

    auto sameDevices = framed;
    sameDevices.devices = "audio+video";
    tracker.noteCapture(camera, t0);
    tracker.noteCapture(mic, t0);
    tracker.noteCapture(sameDevices, t0);
    EXPECT_EQ(tracker.takeCapture(t0, "audio+video", requester), Match::ambiguous);
    EXPECT_EQ(tracker.takeCapture(t0, "audio", requester), Match::found)
        << "a report for other devices outlives the unclear pair";
    EXPECT_EQ(requester.origin, "https://other.example");
  }
  {
    // An old report (a request the engine answered itself) does not stand in
    // for a later request, nor does one from the previous page.
    WebFrameTracker tracker;
    tracker.noteCapture(top, t0);
    EXPECT_EQ(tracker.takeCapture(t0 + 11s, "video", requester), Match::none);
    tracker.noteCapture(top, t0);
    tracker.forgetReports();
    EXPECT_EQ(tracker.takeCapture(t0, "video", requester), Match::none);
  }
}

}  // namespace
}  // namespace holmvik::shell
