// The app as a blind user meets it: Debian's Orca runs for the test's session, keys
// are pressed as a user presses them (xdotool), and each step checks what Orca says,
// read from its debug log. Orca follows the active window, so the session has a
// window manager (openbox). X11 only: the keys are xdotool's.

#include <memory>

#include "E2eTest.h"
#include "Paths.h"
#include "ScreenReader.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

class ScreenReading : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (VirtualDisplay::waylandRequested()) GTEST_SKIP() << "the keys are sent with xdotool (X11)";
    bus_ = accessibilityBus();
    orca_ =
        std::make_unique<ScreenReader>(desktop().environment(), artefacts(), paths::sourceDir());
    startService();
  }

  void TearDown() override {
    E2eTest::TearDown();
    orca_.reset();
    if (bus_) bus_->stop();
  }

  void startReadApp() {
    AppOptions options;
    options.extraEnv["GTK_A11Y"] = "atspi";
    startApp(options);
    ASSERT_TRUE(focusApp());
    ASSERT_TRUE(waitFor([&] { return probe().state().value("active", false); }));
    orca_->start();
    // Orca has taken the app's window as the active one once it reads its focus.
    ASSERT_TRUE(hear("Enter your work e-mail", 0));
  }

  // Presses `keys` and waits until Orca says `text` after them.
  ::testing::AssertionResult pressAndHear(const std::string& keys, const std::string& text) {
    const std::size_t from = orca_->mark();
    if (!desktop().key(keys)) return ::testing::AssertionFailure() << "xdotool failed: " << keys;
    return hear(text, from);
  }

  ::testing::AssertionResult hear(const std::string& text, std::size_t from) {
    if (orca_->waitToSay(text, from)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Orca never said \"" << text << "\"; it said:\n"
                                         << orca_->transcript(from);
  }

  bool focused(const std::string& id) {
    return waitForTree([&](const json& tree) {
      const auto node = ui::node(tree, id);
      return node && node->value("focus", false);
    });
  }

  ScreenReader& orca() { return *orca_; }

 private:
  std::unique_ptr<Process> bus_;
  std::unique_ptr<ScreenReader> orca_;
};

// The start screen's outcomes are spoken: a lookup's error, the found company with
// the focus on its button, the wait sheet's explanation, and the button again once
// the sheet is closed.
TEST_F(ScreenReading, TheStartScreenSpeaksEachOutcome) {
  ASSERT_NO_FATAL_FAILURE(startReadApp());
  ASSERT_TRUE(focused("email")) << describeLastTree();

  std::size_t from = orca().mark();
  ASSERT_TRUE(desktop().type("someone@unknown-company.example"));
  ASSERT_TRUE(desktop().key("Return"));
  EXPECT_TRUE(hear("Your company does not use Holmvik yet", from));

  from = orca().mark();
  ASSERT_TRUE(desktop().key("ctrl+a"));
  ASSERT_TRUE(desktop().type("ada@acme.example"));
  ASSERT_TRUE(desktop().key("Return"));
  EXPECT_TRUE(hear("Sign in to Acme Demo", from));
  EXPECT_TRUE(hear("Sign in with Google", from));
  EXPECT_TRUE(focused("signin")) << describeLastTree();

  // The browser shows the sign-in page and stops there: the wait sheet stays up.
  setBrowserPlan({"none", "ada@acme.example"});
  EXPECT_TRUE(pressAndHear("Return", "Sign in on the page that opened in your web browser"));
  ASSERT_TRUE(waitFor([&] { return probe().state()["modal"].is_string(); })) << probe().state();
  EXPECT_TRUE(pressAndHear("Escape", "Sign in with Google"));
  EXPECT_TRUE(focused("signin")) << describeLastTree();
}

// What the signed-in workspace says: the page's panel with its question and both
// buttons, a toast, the downloads list, the find bar's matches and the primary
// menu, with no toolkit class name anywhere.
TEST_F(ScreenReading, TheWorkspaceSpeaksWhatAppears) {
  ASSERT_NO_FATAL_FAILURE(startReadApp());
  ASSERT_NO_FATAL_FAILURE(signInFromStartScreen(true));
  std::size_t from = orca().mark();

  // Tab out of the page's last link reaches the header bar, and Tab comes back.
  ASSERT_EQ(probe().eval("document.getElementById('login-link').focus(); "
                         "document.activeElement.id"),
            "login-link");
  ASSERT_TRUE(focusApp());
  EXPECT_TRUE(pressAndHear("Tab", "Main Menu"));
#ifdef HOLMVIK_E2E_WEB_ACCESSIBLE
  // The page is in the tree: Tab comes back into it, to its first control.
  from = orca().mark();
  for (int press = 0; press < 2 && !orca().said("Notify", from); ++press) {
    ASSERT_TRUE(desktop().key("Tab"));
    orca().waitToSay("Notify", from, std::chrono::seconds(5));
  }
  EXPECT_TRUE(orca().said("Notify", from)) << orca().transcript(from);
#endif

  // A confirm panel: the page's question with OK and Cancel.
  from = orca().mark();
  probe().eval(
      "window.demoLog.length = 0; setTimeout(() => document.getElementById('confirm').click(), "
      "0); true");
  EXPECT_TRUE(hear("Archive the old reports?", from));
  // Its buttons as Tab goes round them; Orca 43 calls them push buttons.
  const auto saidButton = [&](const std::string& name) {
    const auto all = orca().utterances();
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].rfind(name + " ", 0) == 0 && all[i].find("button") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  const auto tabToButton = [&](const std::string& name) {
    for (int press = 0; press < 3 && !saidButton(name); ++press) {
      if (!desktop().key("Tab")) return false;
      waitFor([&] { return saidButton(name); }, 5s);
    }
    return saidButton(name);
  };
  // Tab reaches every button and goes round; Shift+Tab goes back.
  EXPECT_TRUE(tabToButton("Cancel")) << orca().transcript(from);
  from = orca().mark();
  EXPECT_TRUE(tabToButton("OK")) << orca().transcript(from);
  from = orca().mark();
  EXPECT_TRUE(tabToButton("Cancel")) << orca().transcript(from);
  from = orca().mark();
  ASSERT_TRUE(desktop().key("shift+Tab"));
  EXPECT_TRUE(waitFor([&] { return saidButton("OK"); }, 5s)) << orca().transcript(from);
  if (probe().state()["modal"].is_string()) probe().answerPanel("ok");
  EXPECT_TRUE(
      waitFor([&] { return probe().eval("window.demoLog.includes('confirm: true')") == true; }));

  // The bar above the page: the calls notice a camera start shows.
  ASSERT_TRUE(probe().mockCapture());
  from = orca().mark();
  probe().eval("document.getElementById('camera').click(); true");
  ASSERT_TRUE(waitFor([&] { return !probe().state().value("banner", json()).is_null(); }))
      << probe().state().dump();
  EXPECT_TRUE(hear("Calls are not available", from));

  // The find bar: opening it speaks its field, and typing speaks the count.
  ASSERT_TRUE(focusApp());
  EXPECT_TRUE(pressAndHear("ctrl+f", "Find in page"));
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "find-entry"); }));
  from = orca().mark();
  ASSERT_TRUE(desktop().type("Team"));
  EXPECT_TRUE(waitForTree([](const json& tree) {
    return ui::text(tree, "find-count").value_or("").find("2") != std::string::npos;
  })) << describeLastTree();
  const std::string count = ui::text(lastTree(), "find-count").value_or("-");
  EXPECT_TRUE(hear(count, from));
  ASSERT_TRUE(desktop().key("Escape"));

  // A finished download is told, and its list reads names, not class names.
  from = orca().mark();
  probe().eval("document.getElementById('download-attachment').click(); true");
  EXPECT_TRUE(hear("report.txt, Saved", from));
  // A toast: the one the finished download shows.
  ASSERT_TRUE(waitFor([&] { return !probe().state().value("toast", json()).is_null(); }))
      << probe().state().dump();
  EXPECT_TRUE(hear(probe().state().value("toast", std::string("-")).substr(0, 12), from));
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "downloads"); }));
  ASSERT_TRUE(clickWidget("downloads"));
  EXPECT_TRUE(hear("Downloads", from));
  EXPECT_TRUE(pressAndHear("Escape", ""));

  // The primary menu.
  // Its first entry is the zoom row.
  EXPECT_TRUE(pressAndHear("F10", "Zoom Out"));
  // The entry below it, with its shortcut.
  from = orca().mark();
  ASSERT_TRUE(desktop().key("Down"));
  EXPECT_TRUE(hear("Reload", from));
  EXPECT_TRUE(hear("Ctrl+R", from));
  ASSERT_TRUE(desktop().key("Escape"));

  for (const std::string& line : orca().utterances()) {
    EXPECT_EQ(line.find("Gtk"), std::string::npos) << "a class name was spoken: " << line;
  }
}

}  // namespace
}  // namespace holmvik::e2e
