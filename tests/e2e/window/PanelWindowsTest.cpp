// The page's panels and the sign-in wait as windows of the app on a desktop with a
// window manager (openbox, which places and focuses windows as desktops do): the
// header bar stays live under a panel, a panel is placed over the window it belongs
// to, and the wait sheet takes the app's shortcuts. X11 only (xdotool, xprop).

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
};

class PanelWindows : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (VirtualDisplay::waylandRequested()) GTEST_SKIP() << "xdotool and xprop are X11's";
    windowManager_ = std::make_unique<Process>(Process::Options{
        {"openbox"}, desktop().environment(), artefacts() / "openbox.log", false, -1});
  }

  void TearDown() override {
    E2eTest::TearDown();
    windowManager_.reset();
  }

  std::string x11(const std::vector<std::string>& argv) {
    std::string output;
    Environment env = desktop().environment();
    env["DISPLAY"] = desktop().display();
    return runCommand(argv, env, 15s, &output) == 0 ? output : std::string();
  }

  // The app's visible top-level X windows.
  std::vector<unsigned long> appWindows() {
    std::istringstream in(
        x11({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(appPid())}));
    std::vector<unsigned long> windows;
    for (unsigned long id = 0; in >> id;) windows.push_back(id);
    return windows;
  }

  Rect geometry(unsigned long window) {
    std::istringstream in(x11({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}));
    Rect r;
    for (std::string line; std::getline(in, line);) {
      const auto value = [&](const char* key) {
        return std::atoi(line.c_str() + std::strlen(key));
      };
      if (line.rfind("X=", 0) == 0) r.x = value("X=");
      if (line.rfind("Y=", 0) == 0) r.y = value("Y=");
      if (line.rfind("WIDTH=", 0) == 0) r.width = value("WIDTH=");
      if (line.rfind("HEIGHT=", 0) == 0) r.height = value("HEIGHT=");
    }
    return r;
  }

  // The window `window` is transient for, from its WM_TRANSIENT_FOR; 0 when none.
  unsigned long transientFor(unsigned long window) {
    const std::string out = x11({"xprop", "-id", std::to_string(window), "WM_TRANSIENT_FOR"});
    const auto at = out.find("window id # ");
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + 12, nullptr, 16);
  }

  void openConfirm() {
    probe().eval(
        "window.demoLog.length = 0; setTimeout(() => "
        "document.getElementById('confirm').click(), 0); true");
    ASSERT_TRUE(waitFor([&] { return probe().state()["modal"].is_string(); })) << probe().state();
  }

 private:
  std::unique_ptr<Process> windowManager_;
};

// A page panel is up: the primary menu still opens from the header bar, and the
// panel's window belongs to the main window and sits over it.
TEST_F(PanelWindows, APanelBelongsToTheWindowAndLeavesItsHeaderBarLive) {
  startAndSignIn({}, /*keys=*/false);
  const unsigned long main = desktop().windowOf(appPid());
  ASSERT_NE(main, 0u);
  ASSERT_NO_FATAL_FAILURE(openConfirm());

  unsigned long panel = 0;
  ASSERT_TRUE(waitFor([&] {
    for (unsigned long w : appWindows()) {
      if (w != main && transientFor(w) == main) panel = w;
    }
    return panel != 0;
  })) << "no window of the app is transient for the main window "
      << main << ": " << [&] {
           std::ostringstream out;
           for (unsigned long w : appWindows()) out << w << " -> " << transientFor(w) << "; ";
           return out.str();
         }();
  // Placed over the window it belongs to, not in a corner of the screen.
  const Rect over = geometry(main);
  Rect placed;
  EXPECT_TRUE(waitFor([&] {
    placed = geometry(panel);
    return placed.width > 0 && std::abs(placed.centreX() - over.centreX()) < over.width / 4 &&
           std::abs(placed.centreY() - over.centreY()) < over.height / 4;
  })) << "panel at "
      << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height
      << "; window at " << over.x << "," << over.y << " " << over.width << "x" << over.height;
  screenshot("panel-over-window");

  // The header bar under the panel: a click on the primary menu opens it.
  ASSERT_TRUE(clickWidget("main-menu"));
  EXPECT_TRUE(waitForTree([](const json& tree) {
    const auto menu = ui::node(tree, "main-menu");
    std::function<bool(const json&)> popover = [&](const json& node) {
      if (node.value("type", "") == "GtkPopoverMenu" && node.value("visible", false)) return true;
      for (const auto& child : node.value("children", json::array())) {
        if (popover(child)) return true;
      }
      return false;
    };
    return menu && popover(*menu);
  })) << describeLastTree();
  ASSERT_TRUE(desktop().key("Escape"));
  probe().answerPanel("cancel");
  EXPECT_TRUE(
      waitFor([&] { return probe().eval("window.demoLog.includes('confirm: false')") == true; }));
}

// The "Continue in your browser" sheet takes the app's shortcuts: Ctrl+Q there ends
// the app. How long it took is recorded, not asserted.
TEST_F(PanelWindows, QuitFromTheSignInWaitEndsTheApp) {
  startService();
  startApp();
  ASSERT_TRUE(probe().setText("email", "ada@acme.example"));
  ASSERT_TRUE(probe().activate("continue"));
  ASSERT_TRUE(waitForTree([](const json& tree) {
    const auto button = ui::node(tree, "signin");
    return button && button->value("visible", false) && button->value("sensitive", false);
  })) << describeLastTree();
  setBrowserPlan({"none", "ada@acme.example"});
  ASSERT_TRUE(probe().activate("signin"));
  ASSERT_TRUE(waitFor([&] { return probe().state()["modal"].is_string(); })) << probe().state();
  // The sheet has the keyboard, as the window manager gives it to a new window.
  ASSERT_TRUE(waitFor([&] { return appWindows().size() >= 2; }));

  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop().key("ctrl+q"));
  EXPECT_TRUE(waitFor([&] { return !appRunning(); }, 20s)) << "the app still runs after Ctrl+Q";
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - pressed);
  RecordProperty("quit_ms", static_cast<int>(took.count()));
  std::ofstream(artefacts() / "quit-time.txt") << took.count() << " ms\n";
}

}  // namespace
}  // namespace holmvik::e2e
