// A page cannot take the user's control: in the real app, signed in to the demo
// workspace, hostile scripts started from timers (so that no user gesture carries
// over to them) leave the window answering, and Ctrl+Q ends the app.

#include <algorithm>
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

  // Gives the keyboard focus to the app's smallest visible window: a panel, when
  // one is up (there is no window manager to do it).
  bool focusSmallestWindow() { return desktop().focus(desktop().smallestWindowOf(appPid())); }

  // Ctrl+Q, as the keyboard sends it to the app's focused window, ends the app.
  void expectCtrlQEndsTheApp(bool focusPanel = false) {
    ASSERT_TRUE(focusPanel ? focusSmallestWindow() : focusApp());
    const auto start = Clock::now();
    ASSERT_TRUE(desktop().key("ctrl+q"));
    // A generous wait; the time it took is recorded.
    EXPECT_TRUE(waitFor([&] { return !appRunning(); }, 10s, 10ms)) << "the app is still running";
    const auto took = elapsedMs(start);
    RecordProperty("quit_ms", static_cast<int>(took));
    std::cout << "Ctrl+Q to exit: " << took << " ms\n";
    quitApp();  // only forgets the ended process
  }

  // A widget of that name in any of the app's windows.
  static bool hasNode(const json& node, const std::string& id) {
    if (node.is_object()) {
      if (node.value("id", std::string()) == id) return true;
      for (const auto& key : {"windows", "children"}) {
        if (node.contains(key)) {
          for (const auto& child : node[key]) {
            if (hasNode(child, id)) return true;
          }
        }
      }
      if (node.contains("root") && hasNode(node["root"], id)) return true;
    }
    return false;
  }

  // The page runs a script. A probe call that gets no answer ends the probe's
  // connection: it is made again.
  bool pageAnswers() {
    try {
      return probe().eval("1", 2s) == 1;
    } catch (const std::exception&) {
      probe().connect(10s);
      return false;
    }
  }

  // GTK's print dialog is up.
  bool printDialogUp() {
    const json tree = probe().tree();
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false) &&
          window["root"].value("type", "") == "GtkPrintUnixDialog") {
        return true;
      }
    }
    return false;
  }

  // "Change company…" while the page holds up its process or shows a panel:
  // the start screen shows at once, before the change has finished (its
  // marker is still on disk), and the e-mail step follows once it has.
  void expectTheStartAtOnceOnChangeCompany() {
    const std::filesystem::path marker = home().state() / "holmvik" / "leaving";
    ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "change-company"}})["ok"], true);
    ASSERT_TRUE(waitFor([&] { return probe().state()["screen"] == "start"; }))
        << probe().state().dump();
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the start screen came only at the end";
    screenshot("leaving");
    EXPECT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }, 30s))
        << describeLastTree();
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(probe().state()["modal"].is_null()) << probe().state().dump();
    expectWindowAnswers();
  }

  bool panelShown() {
    return waitFor([&] { return probe().state()["modal"] == kCompany; });
  }

  static long long elapsedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }
};

// for (;;) alert(1): each panel leaves the app's menus and shortcuts working, and
// from the third in a row the user may stop the page's panels. Stopped, the page
// gets its answers at once and no panel shows again.
TEST_F(PageCannotTakeControl, AnAlertLoop) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) alert('again');");
  for (int shown = 1; shown <= 3; ++shown) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(panelShown()) << probe().state().dump();
    const bool offered = waitForTree([](const json& tree) { return hasNode(tree, "stop-panels"); },
                                     shown == 3 ? 15s : 1s);
    EXPECT_EQ(offered, shown == 3);
    if (shown < 3) {
      ASSERT_TRUE(probe().answerPanel("ok"));
    }
  }
  screenshot("stop-offered");
  expectWindowAnswers();
  ASSERT_TRUE(probe().activate("stop-panels"));
  ASSERT_TRUE(probe().answerPanel("ok"));
  EXPECT_TRUE(waitFor([&] { return probe().state()["modal"].is_null(); }));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(probe().state()["modal"].is_null()) << probe().state().dump();
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

// The alert loop again, quit from the panel itself with Ctrl+Q.
TEST_F(PageCannotTakeControl, AnAlertLoopQuitFromThePanel) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) alert('again');");
  ASSERT_TRUE(panelShown()) << probe().state().dump();
  expectWindowAnswers();
  expectCtrlQEndsTheApp(true);
}

// for (;;) {}: the page's process answers nothing. Reload ends it and loads the
// page afresh; Ctrl+Q ends the app.
TEST_F(PageCannotTakeControl, ASpinningPage) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) {}");
  ASSERT_TRUE(waitFor([&] { return !pageAnswers(); }, 15s));
  expectWindowAnswers();
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("ctrl+r"));
  EXPECT_TRUE(waitFor([&] { return pageAnswers() && showsSignedInWorkspace(); }, 60s))
      << probe().state().dump();

  runLater("for (;;) {}");
  ASSERT_TRUE(waitFor([&] { return !pageAnswers(); }, 15s));
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

// Quit ends a spinning page's web process with the app, as Reload and a change
// of company do: a process that answers nothing would notice the app gone only
// after seconds, at full speed meanwhile.
TEST_F(PageCannotTakeControl, QuitEndsASpinningPagesProcess) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) {}");
  ASSERT_TRUE(waitFor([&] { return !pageAnswers(); }, 15s));
  const auto webProcesses = descendantsNamed(appPid(), "WebKitWebProces");
  ASSERT_FALSE(webProcesses.empty());
  expectCtrlQEndsTheApp();
  const auto ended = Clock::now();
  // A quiet page's processes are gone within a fraction of a second; the
  // engine's own shutdown of a spinning one takes about ten.
  EXPECT_TRUE(waitFor(
      [&] {
        return std::all_of(webProcesses.begin(), webProcesses.end(),
                           [](pid_t pid) { return processGone(pid); });
      },
      5s, 10ms))
      << "a web process outlived Quit";
  std::cout << "web process gone " << elapsedMs(ended) << " ms after the app\n";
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

// print() in a loop: the print dialogs count with the page's panels, so from
// the third in a row the user is offered to stop them. Stopped, the loop runs
// on and no dialog shows again.
TEST_F(PageCannotTakeControl, APrintLoop) {
  ASSERT_FALSE(HasFatalFailure());
  runLater(
      "window.prints = 0; (function again() { window.prints += 1; print(); "
      "setTimeout(again, 300); })();");
  ASSERT_TRUE(waitFor([&] { return printDialogUp(); })) << describeLastTree();
  ASSERT_TRUE(waitForTree([](const json& tree) { return hasNode(tree, "stop-panels"); }, 30s))
      << describeLastTree();
  screenshot("print-stop-offered");
  ASSERT_TRUE(probe().activate("stop-panels"));
  ASSERT_TRUE(probe().answerPanel("ok"));
  // The dialog the loop opened first is the user's to close.
  while (printDialogUp()) {
    ASSERT_TRUE(focusSmallestWindow());
    ASSERT_TRUE(desktop().key("Escape"));
    waitFor([&] { return !printDialogUp(); }, 5s);
  }
  const int printed = probe().eval("window.prints");
  ASSERT_TRUE(waitFor([&] { return probe().eval("window.prints") >= printed + 3; }));
  EXPECT_FALSE(printDialogUp());
  EXPECT_TRUE(probe().state()["modal"].is_null()) << probe().state().dump();
  expectWindowAnswers();
  expectCtrlQEndsTheApp();
}

TEST_F(PageCannotTakeControl, ChangeCompanyFromASpinningPage) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) {}");
  ASSERT_TRUE(waitFor([&] { return !pageAnswers(); }, 15s));
  expectTheStartAtOnceOnChangeCompany();
}

TEST_F(PageCannotTakeControl, ChangeCompanyWhileAPanelIsUp) {
  ASSERT_FALSE(HasFatalFailure());
  runLater("for (;;) alert('again');");
  ASSERT_TRUE(panelShown()) << probe().state().dump();
  expectTheStartAtOnceOnChangeCompany();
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
