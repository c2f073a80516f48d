// A page cannot take the user's control: in the real app, signed in to the demo
// workspace, hostile scripts started from timers (so that no user gesture carries
// over to them) leave the window answering, and Ctrl+Q ends the app.

#include <chrono>
#include <iostream>
#include <thread>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kCompany = "Acme Demo";

class PageCannotTakeControl : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    startAndSignIn();
  }

  // Runs `script` from a timer well after the probe's own script, whose user
  // gesture the engine passes on to timers set within a second.
  void runLater(const std::string& script) {
    probe().eval("setTimeout(() => { " + script + " }, 1500); true");
  }

  // The window answers: the probe, which runs on the app's main loop, reads it.
  void expectWindowAnswers() {
    const auto start = Clock::now();
    EXPECT_NO_THROW(probe().tree());
    EXPECT_NO_THROW(probe().state());
    RecordProperty("window_answer_ms", static_cast<int>(elapsedMs(start)));
  }

  // Ctrl+Q, as the keyboard sends it to the app's focused window, ends the app.
  void expectCtrlQEndsTheApp() {
    ASSERT_TRUE(focusApp());
    const auto start = Clock::now();
    ASSERT_TRUE(desktop().key("ctrl+q"));
    // A generous wait; the time it took is recorded.
    EXPECT_TRUE(waitFor([&] { return !appRunning(); }, 10s, 10ms)) << "the app is still running";
    const auto took = elapsedMs(start);
    RecordProperty("quit_ms", static_cast<int>(took));
    std::cout << "Ctrl+Q to exit: " << took << " ms\n";
    quitApp();  // only forgets the ended process
  }

  bool panelShown() {
    return waitFor([&] { return probe().state()["modal"] == kCompany; });
  }

  static long long elapsedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }
};

// for (;;) alert(1): each panel leaves the app's menus and shortcuts working, and
// from the third in a row the user may stop the page's panels.
TEST_F(PageCannotTakeControl, AnAlertLoop) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) alert('again');");
  for (int shown = 1; shown <= 3; ++shown) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(panelShown()) << probe().state().dump();
    const bool offered =
        waitForTree([](const json& tree) { return ui::node(tree, "stop-panels").has_value(); }, 1s);
    EXPECT_EQ(offered, shown == 3);
    if (shown < 3) ASSERT_TRUE(probe().answerPanel("ok"));
  }
  screenshot("stop-offered");
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

// for (;;) {}: the page's process answers nothing. Reload ends it and loads the
// page afresh; Ctrl+Q ends the app.
TEST_F(PageCannotTakeControl, ASpinningPage) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) {}");
  // The page stops answering once the timer has run.
  ASSERT_TRUE(waitFor(
      [&] {
        try {
          probe().eval("1", 1s);
          return false;
        } catch (const std::exception&) {
          return true;
        }
      },
      15s));
  expectWindowAnswers();
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("ctrl+r"));
  EXPECT_TRUE(waitFor([&] { return showsSignedInWorkspace(); }, 60s)) << probe().state().dump();

  runLater("for (;;) {}");
  std::this_thread::sleep_for(3s);
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

// The page's own print(): the app's print dialog, which holds nothing.
TEST_F(PageCannotTakeControl, APagePrint) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("print(); window.printReturned = true;");
  EXPECT_TRUE(waitForTree([](const json& tree) {
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false) &&
          window["root"].value("type", "") == "GtkPrintUnixDialog") {
        return true;
      }
    }
    return false;
  })) << describeLastTree();
  // The page went on at once.
  EXPECT_TRUE(waitFor([&] { return probe().eval("window.printReturned ?? false") == true; }));
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

// A 10 MiB alert: the panel shows the start of it, and the window keeps answering.
TEST_F(PageCannotTakeControl, AHugeAlertText) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("alert('x'.repeat(10 * 1024 * 1024));");
  ASSERT_TRUE(panelShown()) << probe().state().dump();
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

}  // namespace
}  // namespace holmvik::e2e
