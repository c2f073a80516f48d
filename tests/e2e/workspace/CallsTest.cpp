// Calls in the real app, on an engine built without peer connections (Debian's
// WebKitGTK): the workspace still gets the camera, and the user is told once
// that calls are not available here, with a way to the browser.

#include <algorithm>
#include <string>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

constexpr const char* kCallsMessage =
    "Calls are not available in this app on this system. To take part in a call, open the "
    "workspace in your browser.";

class Calls : public E2eTest {
 protected:
  bool logged(const std::string& line) {
    return waitFor(
        [&] { return probe().eval("window.demoLog.includes(" + json(line).dump() + ")") == true; });
  }
  // How often the message stands in the window.
  long messagesShown(const json& tree) {
    const auto texts = ui::texts(tree);
    return std::count(texts.begin(), texts.end(), std::string(kCallsMessage));
  }
  // The stand-in browser was handed exactly `url` so far this often.
  long browserOpened(const std::string& url) {
    const std::string log = browserLog();
    const std::string line = "open " + url + "\n";
    long count = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }
};

TEST_F(Calls, StartCameraTellsOnceThatCallsAreUnavailableAndOpensTheWorkspaceInTheBrowser) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(probe().mockCapture());
  // The engine of this system has no peer connections: that is what is told.
  ASSERT_EQ(probe().eval("typeof RTCPeerConnection"), "undefined");

  // Somewhere inside the workspace, so that the address handed on is the page's own.
  const std::string address = probe().state()["url"].get<std::string>();
  probe().eval("history.pushState(null, '', '/channels/general?view=call'); true");
  const std::string channel = probe().eval("location.href").get<std::string>();
  ASSERT_NE(channel, address);

  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    probe().eval("window.demoLog.length = 0; document.getElementById('camera').click(); true");
    EXPECT_TRUE(logged("camera: granted")) << probe().eval("window.demoLog").dump();
    EXPECT_TRUE(waitForTree([&](const json& tree) { return messagesShown(tree) > 0; }))
        << describeLastTree();
  }
  // Asked twice, told once; the message asks nothing, the page stays usable.
  EXPECT_EQ(messagesShown(probe().tree()), 1) << describeLastTree();
  EXPECT_TRUE(probe().state()["modal"].is_null());
  EXPECT_TRUE(showsSignedInWorkspace());
  screenshot("calls-message");

  // It lasts, so it stands in the bar above the page, whole, not in a toast.
  EXPECT_EQ(probe().state().value("banner", ""), kCallsMessage);
  EXPECT_TRUE(probe().state()["toast"].is_null()) << probe().state().dump();

  // Its button, pressed as a person would, reaches the default browser, and the bar
  // goes.
  ASSERT_TRUE(ui::visible(probe().tree(), "banner-action"));
  ASSERT_TRUE(clickWidget("banner-action") || probe().activate("banner-action"));
  EXPECT_TRUE(waitFor([&] { return browserOpened(channel) == 1; })) << browserLog();
  EXPECT_TRUE(waitFor([&] { return probe().state()["banner"].is_null(); }));

  // The View menu's entry does the same.
  const json result = probe().call({{"cmd", "action"}, {"name", "open-in-browser"}});
  EXPECT_EQ(result.value("enabled", false), true) << result.dump();
  EXPECT_TRUE(waitFor([&] { return browserOpened(channel) == 2; })) << browserLog();
  EXPECT_TRUE(showsSignedInWorkspace());
}

// A call is a page of its own. Whether the page got a camera or failed for want
// of one, the message's button hands the call's own address to the browser, and
// the workspace there signs the browser in and brings it back to the call.
TEST_F(Calls, TheMessageHandsTheCallsAddressToTheBrowserWhichSignsInThereWithOrWithoutACamera) {
  struct Run {
    const char* what;
    bool camera;
    const char* callState;
  };
  const Run runs[] = {
      // The engine reads a request it has no device for as one it cannot meet.
      {"no camera on the machine", false, "The call could not start (OverconstrainedError)"},
      {"a camera", true, "In the call"},
  };
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  const std::string call =
      "https://acme.holmvik.localhost:" + std::to_string(servicePort()) + "/calls/daily";
  // The browser had no session: the workspace asked it to sign in, and brought it
  // back to the call, signed in, each time.
  const auto landings = [&] {
    const std::string log = browserLog();
    const std::string landed =
        "page /calls/daily shown (status 200), signed in as ada@acme.example";
    long count = 0;
    for (auto at = log.find(landed); at != std::string::npos; at = log.find(landed, at + 1)) {
      ++count;
    }
    return count;
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    if (&run != &runs[0]) {
      quitApp();
      startApp();  // the remembered workspace; the message is told once per run
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(waitFor([&] { return showsSignedInWorkspace(); }));
    }
    if (run.camera) {
      ASSERT_TRUE(probe().mockCapture());
    }
    ASSERT_EQ(probe().eval("document.getElementById('call-link').click(); true"), true);
    EXPECT_TRUE(waitFor([&] {
      return probe().eval("document.getElementById('call-state')?.textContent ?? ''") ==
             run.callState;
    })) << probe().eval("document.body.innerText.slice(0, 300)").dump();
    EXPECT_EQ(probe().state().value("url", ""), call);
    EXPECT_TRUE(waitForTree([&](const json& tree) { return messagesShown(tree) == 1; }))
        << describeLastTree();
    screenshot(std::string("call-message-") + (run.camera ? "camera" : "no-camera"));

    const long before = browserOpened(call);
    ASSERT_TRUE(clickWidget("banner-action") || probe().activate("banner-action"));
    EXPECT_TRUE(waitFor([&] { return browserOpened(call) == before + 1; })) << browserLog();
    // The browser runs in the app's process group, which goes with the app:
    // the next run quits it only once the browser is back on the call.
    const long landed = &run - &runs[0] + 1;
    EXPECT_TRUE(waitFor([&] { return landings() == landed; }, 30s)) << browserLog();
  }
  EXPECT_EQ(landings(), 2) << browserLog();
  EXPECT_NE(browserLog().find("workspace sign-in form shown"), std::string::npos);
}

// "Change company…" with the camera on and the message up: neither stays on
// the e-mail step, where no page is left to capture or to open.
TEST_F(Calls, ChangeCompanyTakesTheMessageAndTheCaptureIndicatorAway) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(probe().mockCapture());
  probe().eval("document.getElementById('camera').click(); true");
  ASSERT_TRUE(waitForTree([&](const json& tree) {
    return probe().state().value("banner", "") == kCallsMessage &&
           ui::visible(tree, "capture-indicator");
  })) << describeLastTree();

  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "change-company"}})["ok"], true);
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
  EXPECT_TRUE(waitFor([&] { return probe().state()["banner"].is_null(); }))
      << probe().state().dump();
  EXPECT_FALSE(ui::visible(probe().tree(), "capture-indicator")) << describeLastTree();
  screenshot("left");
}

}  // namespace
}  // namespace holmvik::e2e
