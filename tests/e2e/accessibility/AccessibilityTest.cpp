// The start screen through the accessibility tree: the app runs with GTK's AT-SPI
// backend on a private accessibility bus, and a python3-pyatspi driver finds every
// control by its role and its German name, as a screen reader would.

#include <fstream>

#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

class Accessibility : public E2eTest {
 protected:
  void TearDown() override {
    E2eTest::TearDown();
    if (bus_) bus_->stop();
  }

  // The accessibility bus, the service, and the app's options for a German
  // user whose toolkit speaks to screen readers.
  AppOptions startForGermanScreenReader() {
    bus_ = accessibilityBus();
    startService();
    AppOptions options;
    options.language = "de";
    options.extraEnv["GTK_A11Y"] = "atspi";
    return options;
  }

  void startAccessibilityBus() { bus_ = accessibilityBus(); }

 private:
  std::unique_ptr<Process> bus_;
};

// English: the error, then the sign-in through the stand-in browser, whose callback
// comes back through the desktop entry (gio open) to the running app.
TEST_F(Accessibility, SignInThroughTheBrowserOpensTheWorkspace) {
  startAccessibilityBus();
  startService();
  AppOptions options;
  options.extraEnv["GTK_A11Y"] = "atspi";
  startApp(options);
  setBrowserPlan({"signin", "ada@acme.example"});
  if (!VirtualDisplay::waylandRequested()) {
    ASSERT_TRUE(focusApp());
  }
  const json names{
      {"mode", "signin"},
      {"emailTitle", "Welcome to Holmvik"},
      {"emailHint", "Enter your work e-mail. It is only used to find your company."},
      {"next", "Continue"},
      {"notSetUp",
       "Your company does not use Holmvik yet. Check the address, or ask your administrator."},
      {"unknownAddress", "someone@unknown-company.example"},
      {"knownAddress", "ada@acme.example"},
      {"signInTitle", "Sign in to Acme Demo"},
      {"signInButton", "Sign in with Google"},
      {"otherEmail", "Use another e-mail"},
  };
  std::string output;
  const int code = runCommand(
      {"/usr/bin/python3", "-B",
       (paths::sourceDir() / "tests/e2e/accessibility/start_screen.py").string(), names.dump()},
      desktop().environment(), 150s, &output);
  std::ofstream(artefacts() / "a11y-driver.log") << output;
  ASSERT_EQ(code, 0) << output;
  json state;
  EXPECT_TRUE(waitFor(
      [&] {
        state = probe().state();
        return state.value("screen", "") == "web" &&
               probe().eval("document.getElementById('account')?.textContent ?? null") ==
                   "Signed in as ada@acme.example";
      },
      30s))
      << state.dump() << "\nbrowser: " << browserLog();
  EXPECT_NE(browserLog().find("xdg-open exit 0"), std::string::npos) << browserLog();
  // The callback presented the window and it has the focus. Without a window manager
  // (X11), or with nothing else on screen (weston), that shows the presentation, not
  // that a token was needed.
  EXPECT_TRUE(waitFor([&] { return probe().state().value("active", false); }))
      << probe().state().dump();

  // Page panels, found, read and answered through the tree: a confirm answered OK,
  // a prompt (whose field must have a name too) cancelled. The page asks from a task
  // of its own, as a panel holds its script until it is answered.
  struct PanelCase {
    const char* control;
    const char* message;
    const char* answer;
    const char* logged;
  };
  for (const PanelCase& c :
       {PanelCase{"confirm", "Archive the old reports?", "ok", "confirm: true"},
        PanelCase{"prompt", "Name of the new project?", "cancel", "prompt: null"}}) {
    SCOPED_TRACE(c.control);
    probe().eval(std::string("window.demoLog.length = 0; setTimeout(() => "
                             "document.getElementById('") +
                 c.control + "').click(), 0); true");
    const json panel{{"company", "Acme Demo"},
                     {"message", c.message},
                     {"ok", "OK"},
                     {"cancel", "Cancel"},
                     {"answer", c.answer}};
    std::string panelOutput;
    const int panelCode = runCommand(
        {"/usr/bin/python3", "-B",
         (paths::sourceDir() / "tests/e2e/accessibility/page_panel.py").string(), panel.dump()},
        desktop().environment(), 90s, &panelOutput);
    std::ofstream(artefacts() / (std::string("a11y-") + c.control + ".log")) << panelOutput;
    EXPECT_EQ(panelCode, 0) << panelOutput;
    // The page's script waits while the panel is up.
    if (panelCode != 0 && probe().state()["modal"].is_string()) probe().answerPanel("cancel");
    EXPECT_TRUE(waitFor([&] {
      return probe().eval("window.demoLog.includes(" + json(c.logged).dump() + ")") == true;
    })) << probe().eval("window.demoLog");
  }
}

TEST_F(Accessibility, GermanStartScreenIsUsableThroughTheAccessibilityTree) {
  const AppOptions options = startForGermanScreenReader();
  startApp(options);
  // The browser shows the sign-in page and stops there, so the wait sheet stays up.
  setBrowserPlan({"none", "ada@acme.example"});

  const json names{
      {"emailTitle", "Willkommen bei Holmvik"},
      {"emailHint",
       "Geben Sie Ihre geschäftliche E-Mail ein. Sie dient nur dazu, Ihre Firma zu finden."},
      {"next", "Weiter"},
      {"notSetUp",
       "Ihre Firma nutzt Holmvik noch nicht. Prüfen Sie die Adresse oder fragen Sie Ihren "
       "Administrator."},
      {"unknownAddress", "jemand@unbekannte-firma.example"},
      {"knownAddress", "ada@acme.example"},
      {"signInTitle", "Bei Acme Demo anmelden"},
      {"signInButton", "Mit Google anmelden"},
      {"otherEmail", "Andere E-Mail verwenden"},
      {"sheetHeading", "Weiter im Browser"},
      {"sheetBody",
       "Melden Sie sich auf der Seite an, die sich in Ihrem Webbrowser geöffnet hat. Danach geht "
       "es hier weiter."},
      {"sheetReopen", "Browser erneut öffnen"},
      {"sheetCancel", "Abbrechen"},
  };
  // Under X11, keyboard input goes to the focused window and there is no window
  // manager to give it; weston focuses the new window itself.
  const bool wayland = VirtualDisplay::waylandRequested();
  if (!wayland) {
    ASSERT_TRUE(focusApp());
  }
  std::string output;
  const int code = runCommand(
      {"/usr/bin/python3", "-B",
       (paths::sourceDir() / "tests/e2e/accessibility/start_screen.py").string(), names.dump()},
      desktop().environment(), 150s, &output);
  std::ofstream(artefacts() / "a11y-driver.log") << output;
  if (!wayland) screenshot("de-a11y-end");  // the screenshot tool is X11's
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("PASS"), std::string::npos) << output;

  // Every control of the start screen, in German, has a name of its own.
  std::string named;
  EXPECT_EQ(
      runCommand({"/usr/bin/python3", "-B",
                  (paths::sourceDir() / "tests/e2e/accessibility/named_controls.py").string()},
                 desktop().environment(), 60s, &named),
      0)
      << named;
  std::ofstream(artefacts() / "a11y-named.log") << named;
}

// The header bar's primary menu, in German, opened and used through the tree
// alone: every entry is a named menu item there, and its last entry opens the
// about window.
TEST_F(Accessibility, ThePrimaryMenuIsUsableThroughTheAccessibilityTree) {
  const AppOptions options = startForGermanScreenReader();
  startApp(options);
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }));
  // The primary menu's entries, its zoom row aside: its buttons are no menu items.
  json entries = json::array();
  const json menu = probe().menu();
  for (const auto& entry : menu["primary"]) {
    if (entry != "zoom") entries.push_back(entry);
  }
  ASSERT_FALSE(entries.empty()) << menu.dump();
  EXPECT_EQ(entries.back(), "Über Holmvik");
  const json names{{"button", "Hauptmenü"}, {"entries", entries}};
  std::string output;
  EXPECT_EQ(runCommand({"/usr/bin/python3", "-B",
                        (paths::sourceDir() / "tests/e2e/accessibility/primary_menu.py").string(),
                        names.dump()},
                       desktop().environment(), 90s, &output),
            0)
      << output;
  std::ofstream(artefacts() / "a11y-menu.log") << output;
  EXPECT_TRUE(waitForTree(ui::aboutShown));
}

// The signed-in workspace, operated through the tree alone: the page's own button
// and link inside the app's window, found by role and name. The web engine hands
// the page's tree to GTK through a socket GTK has had since 4.14; an older GTK
// shows no page nodes at all, so the test is skipped there (the README says so).
// One step of tests/e2e/accessibility/workspace.py at a time, so that the test can check
// what the button did before the link is followed.
TEST_F(Accessibility, AScreenReaderOperatesTheWorkspacePage) {
#ifndef HOLMVIK_E2E_WEB_ACCESSIBLE
  GTEST_SKIP() << "this GTK is older than 4.14: the web view cannot hand the page's "
                  "accessibility tree to GTK";
#endif
  const AppOptions options = startForGermanScreenReader();
  startAndSignIn(options, /*keys=*/false);

  // The window's own parts a screen reader announces, by role and German name (a
  // null name: any): the header bar's primary menu. The page's names are the demo
  // page's own.
  const json menu = json::array({json::array({"toggle button|push button", "Hauptmenü"})});
  const auto drive = [&](const std::string& step, const json& parts, const std::string& log = {}) {
    const json names{{"step", step},
                     {"notify", "Notify"},
                     {"team", "Team"},
                     {"teamHeading", "Team"},
                     {"parts", parts}};
    std::string output;
    const int code = runCommand(
        {"/usr/bin/python3", "-B",
         (paths::sourceDir() / "tests/e2e/accessibility/workspace.py").string(), names.dump()},
        desktop().environment(), 120s, &output);
    std::ofstream(artefacts() / ("a11y-workspace-" + (log.empty() ? step : log) + ".log"))
        << output;
    ASSERT_EQ(code, 0) << output;
  };

  // The page's button: its notification reaches the desktop's server.
  ASSERT_NO_FATAL_FAILURE(drive("notify", menu));
  EXPECT_TRUE(waitFor([&] {
    for (const auto& call : notifications().shown()) {
      if (call.value("body", "") == "Your report is ready.") return true;
    }
    return false;
  })) << json(notifications().calls()).dump();

  // The bar above the page, with its action: the calls message a camera start
  // shows (the engine has no peer connections), read in German.
  ASSERT_TRUE(probe().mockCapture());
  probe().eval("document.getElementById('camera').click(); true");
  ASSERT_TRUE(waitFor([&] { return !probe().state().value("banner", json()).is_null(); }))
      << probe().state().dump();
  ASSERT_NO_FATAL_FAILURE(
      drive("parts",
            json::array({json::array({"label", probe().state().value("banner", "")}),
                         json::array({"push button", "Im Browser öffnen"})}),
            "banner"));

  // The find bar, opened from the menu's action.
  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "find"}})["ok"], true);
  ASSERT_NO_FATAL_FAILURE(drive("parts",
                                json::array({json::array({"entry", "Auf der Seite suchen"}),
                                             json::array({"push button", "Vorheriger Treffer"}),
                                             json::array({"push button", "Nächster Treffer"})}),
                                "find-bar"));

  // A page's panel over the workspace, found, read and answered in the tree: the
  // page is out of the tree meanwhile (its script waits), the panel is not.
  probe().eval(
      "window.demoLog.length = 0; setTimeout(() => "
      "document.getElementById('confirm').click(), 0); true");
  const json panel{{"company", "Acme Demo"},
                   {"message", "Archive the old reports?"},
                   {"ok", "OK"},
                   {"cancel", "Cancel"},
                   {"answer", "ok"}};
  std::string panelOutput;
  const int panelCode = runCommand(
      {"/usr/bin/python3", "-B",
       (paths::sourceDir() / "tests/e2e/accessibility/page_panel.py").string(), panel.dump()},
      desktop().environment(), 90s, &panelOutput);
  std::ofstream(artefacts() / "a11y-workspace-panel.log") << panelOutput;
  ASSERT_EQ(panelCode, 0) << panelOutput;
  EXPECT_TRUE(waitFor([&] {
    return probe().eval("window.demoLog.includes('confirm: true')") == true;
  })) << probe().eval("window.demoLog");

  // The page's link: the workspace goes to the team page.
  ASSERT_NO_FATAL_FAILURE(drive("team", menu));
  EXPECT_TRUE(waitFor([&] { return probe().eval("location.pathname") == "/team"; }));
}

}  // namespace
}  // namespace holmvik::e2e
