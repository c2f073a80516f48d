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

}  // namespace
}  // namespace holmvik::e2e
