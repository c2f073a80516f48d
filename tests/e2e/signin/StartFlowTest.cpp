// The start screen end to end: the real app under Xvfb against the local service,
// driven with synthesized keyboard and mouse input and read through the test probe.

#include "StartFlow.h"

namespace holmvik::e2e {
namespace {

// First start in English: the e-mail step, a lookup in progress, the sign-in step for the
// company found, and back with the address kept.
TEST_F(StartFlow, FirstStartFindsTheCompanyAndGoesBackToTheEmail) {
  startService();
  startApp(in("en"));
  expectEmailStep(kEnglish);
  {
    const json tree = lastTree();
    EXPECT_EQ(windowTitle(tree), "Holmvik");
    EXPECT_TRUE(ui::node(tree, "email")->value("focus", false)) << "the field has no focus";
    EXPECT_FALSE(ui::node(tree, "email")->value("placeholder", "").empty());
    EXPECT_EQ(ui::text(tree, "continue"), kEnglish.next);
    EXPECT_FALSE(ui::node(tree, "continue")->value("sensitive", true)) << "enabled while empty";
    EXPECT_FALSE(ui::visible(tree, "error"));
  }
  {
    // Left to right: the title text starts at the column's leading (left) edge.
    const auto shot = screenshot("en-1-email");
    const auto m = inkMargins(shot, lastTree(), "title");
    ASSERT_GE(m.left, 0) << "no title text on screen";
    EXPECT_LT(m.left, 10);
    EXPECT_GT(m.right, m.left);
  }

  // A frozen service keeps the lookup waiting, so the busy state can be seen.
  suspendService();
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& tree) {
    return ui::text(tree, "continue") == kEnglish.checking &&
           !ui::node(tree, "continue")->value("sensitive", true) &&
           !ui::node(tree, "email")->value("sensitive", true);
  })) << describeLastTree();
  screenshot("en-2-checking");
  resumeService();

  ASSERT_TRUE(waitForTree([](const json& tree) {
    return shows(tree, "title", kEnglish.signInTitle) &&
           shows(tree, "signin", kEnglish.signInButton) &&
           shows(tree, "other-email", kEnglish.otherEmail);
  })) << describeLastTree();
  EXPECT_EQ(windowTitle(lastTree()), "Holmvik");
  EXPECT_FALSE(ui::visible(lastTree(), "email"));
  screenshot("en-3-signin");

  ASSERT_TRUE(clickWidget("other-email"));
  expectEmailStep(kEnglish);
  EXPECT_EQ(ui::text(lastTree(), "email"), "ada@acme.example");
  EXPECT_TRUE(ui::node(lastTree(), "continue")->value("sensitive", false));
  screenshot("en-4-back-to-email");
}

// Each failed lookup shows its own text in red under the step; a found company clears it.
TEST_F(StartFlow, LookupFailuresShowTheirTextsInRed) {
  startService();
  startApp(in("en"));
  expectEmailStep(kEnglish);

  typeAddress("someone@unknown-company.example");
  expectError(kEnglish.notSetUp);
  const auto shot = screenshot("en-5-not-set-up");
  const json tree = lastTree();
  EXPECT_TRUE(ui::hasClass(*ui::node(tree, "error"), "error"));
  EXPECT_GT(redPixels(shot, tree, "error"), 30) << "the error text is not red on screen";
  EXPECT_EQ(redPixels(shot, tree, "hint"), 0) << "the hint should not be red";
  EXPECT_GT(ui::node(tree, "error")->value("y", 0), ui::node(tree, "continue")->value("y", 0))
      << "the error belongs under the step";

  typeAddress("no-at-sign.example");
  expectError(kEnglish.malformed);

  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) { return shows(t, "title", kEnglish.signInTitle); }))
      << describeLastTree();
  EXPECT_FALSE(ui::visible(lastTree(), "error"));
}

// With the service gone and nothing cached, the lookup reports that it could not check.
TEST_F(StartFlow, StoppedServiceWithoutCacheIsUnreachable) {
  startService();
  stopService();
  startApp(in("en"));
  expectEmailStep(kEnglish);
  typeAddress("ada@acme.example");
  expectError(kEnglish.unreachable);
  EXPECT_EQ(ui::text(lastTree(), "continue"), kEnglish.next);
  screenshot("en-6-unreachable");
}

// A company is remembered as soon as it is found: the next start opens its workspace
// without a lookup (the service is down by then) and without the start screen.
TEST_F(StartFlow, FoundCompanyOpensItsWorkspaceOnTheNextStart) {
  startService();
  startApp(in("en"));
  expectEmailStep(kEnglish);
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) { return shows(t, "title", kEnglish.signInTitle); }))
      << describeLastTree();

  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("ctrl+q"));
  ASSERT_TRUE(waitFor([&] { return !appRunning(); }, 15s)) << "Ctrl+Q did not quit the app";
  quitApp();

  stopService();
  startApp(in("en"));
  json state;
  ASSERT_TRUE(waitFor([&] {
    state = probe().state();
    return state.value("screen", "") == "web" && windowTitle(probe().tree()) == "Acme Demo";
  })) << state.dump()
      << " " << probe().tree().dump().substr(0, 400);
}

// German: the app's own menu titles are translated, the standard entries stay English.
TEST_F(StartFlow, GermanMenusReadGermanWithFixedEnglishEntries) {
  startService();
  startApp(in("de"));
  ASSERT_TRUE(waitForTree([](const json& t) {
    return shows(t, "title", "Willkommen bei Holmvik");
  })) << describeLastTree();
  screenshot("de-1-email");

  const json menus = probe().menu()["menus"];
  ASSERT_EQ(menus.size(), 4u) << menus.dump();
  const auto titles = [](const json& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu["items"]) {
      out.push_back(item.value("separator", false) ? "-" : item.value("title", ""));
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(titles(menus[0]), (V{"Firma wechseln…", "-", "Drucken …", "-", "Beim Anmelden starten",
                                 "-", "Holmvik ausblenden", "-", "Holmvik beenden"}));
  EXPECT_EQ(menus[1].value("title", ""), "Bearbeiten");
  EXPECT_EQ(titles(menus[1]),
            (V{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Suchen …"}));
  EXPECT_EQ(menus[2].value("title", ""), "Darstellung");
  EXPECT_EQ(titles(menus[2]), (V{"Neu laden", "Im Browser öffnen", "-", "Originalgröße",
                                 "Vergrößern", "Verkleinern", "-", "Full Screen"}));
  EXPECT_EQ(menus[3].value("title", ""), "Fenster");
  EXPECT_EQ(titles(menus[3]), (V{"Fenster schließen", "Minimize"}));
  EXPECT_EQ(menus[0]["items"][0].value("accel", "?"), "") << "Change company has no key";
  EXPECT_EQ(menus[0]["items"][2].value("accel", ""), "<Control>p");
  EXPECT_EQ(menus[0]["items"][8].value("accel", ""), "<Control>q");
  EXPECT_EQ(menus[1]["items"][8].value("accel", ""), "<Control>f");
  EXPECT_EQ(menus[2]["items"][1].value("accel", "?"), "") << "Open in Browser has no key";
  EXPECT_EQ(menus[2]["items"][3].value("accel", ""), "<Control>0");
  EXPECT_EQ(menus[2]["items"][4].value("accel", ""), "<Control>plus");
  EXPECT_EQ(menus[2]["items"][5].value("accel", ""), "<Control>minus");
}

// Arabic: the column sits at the right and reads right to left, the e-mail field stays
// left to right; every step is kept as a screenshot.
TEST_F(StartFlow, ArabicLaysTheColumnOutRightToLeftWithAnLtrEmailField) {
  startService();
  startApp(in("ar"));
  expectEmailStep(kArabic);
  {
    const json tree = lastTree();
    const auto column = *ui::node(tree, "column");
    const auto title = *ui::node(tree, "title");
    EXPECT_EQ(column.value("direction", ""), "rtl");
    EXPECT_EQ(title.value("direction", ""), "rtl");
    EXPECT_EQ(ui::node(tree, "email")->value("direction", ""), "ltr");
    // The icon hugs the right edge of the column, and so does the title text.
    const auto icon = *ui::node(tree, "icon");
    EXPECT_LT(right(column) - right(icon), left(icon) - left(column)) << tree.dump();
    const auto shot = screenshot("ar-1-email");
    const auto m = inkMargins(shot, tree, "title");
    ASSERT_GE(m.left, 0) << "no title text on screen";
    EXPECT_LT(m.right, 10);
    EXPECT_GT(m.left, m.right);
  }

  typeAddress("someone@unknown-company.example");
  expectError(kArabic.notSetUp);
  screenshot("ar-2-not-set-up");

  suspendService();
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) {
    return ui::text(t, "continue") == kArabic.checking;
  })) << describeLastTree();
  screenshot("ar-3-checking");
  resumeService();

  ASSERT_TRUE(waitForTree([](const json& t) {
    return shows(t, "title", kArabic.signInTitle) && shows(t, "signin", kArabic.signInButton) &&
           shows(t, "other-email", kArabic.otherEmail);
  })) << describeLastTree();
  {
    const auto shot = screenshot("ar-4-signin");
    const auto m = inkMargins(shot, lastTree(), "title");
    ASSERT_GE(m.left, 0) << "no title text on screen";
    EXPECT_LT(m.right, 10);
    EXPECT_GT(m.left, m.right);
    // The link button is as wide as its text: it sits at the column's right edge.
    const auto column = *ui::node(lastTree(), "column");
    const auto other = *ui::node(lastTree(), "other-email");
    EXPECT_LT(right(column) - right(other), left(other) - left(column));
  }
}

// Closing the wait for the browser cancels the attempt quietly: no text, and the
// sign-in button works again.
TEST_F(StartFlow, ClosingTheBrowserWaitCancelsWithoutAText) {
  startService();
  startApp(in("en"));
  expectEmailStep(kEnglish);
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) { return shows(t, "title", kEnglish.signInTitle); }))
      << describeLastTree();

  setBrowserPlan({"none", "ada@acme.example"});
  ASSERT_TRUE(clickWidget("signin"));
  json state;
  ASSERT_TRUE(waitFor([&] {
    state = probe().state();
    return state["modal"].is_string();
  })) << state.dump();
  ASSERT_TRUE(waitForTree([](const json& t) {
    return ui::text(t, "signin") == "Signing in…" &&
           !ui::node(t, "signin")->value("sensitive", true);
  })) << describeLastTree();
  EXPECT_TRUE(waitFor([&] { return browserLog().find("sign-in page shown") != std::string::npos; }))
      << browserLog();
  screenshot("en-9-waiting-for-browser");

  ASSERT_TRUE(probe().answerPanel("cancel"));
  ASSERT_TRUE(waitForTree([](const json& t) {
    return shows(t, "signin", kEnglish.signInButton) &&
           ui::node(t, "signin")->value("sensitive", false);
  })) << describeLastTree();
  EXPECT_FALSE(ui::visible(lastTree(), "error")) << describeLastTree();
  EXPECT_TRUE(probe().state()["modal"].is_null());
}

// Started from the menu or by the browser's callback, the demo app has none of the
// variables: it finds the port and CA that the service published in its default folder.
TEST_F(StartFlow, DemoAppFindsItsServiceWithoutVariables) {
  startService({"--state-dir", (home().state() / "holmvik-demo-service").string()});
  AppOptions options = in("en");
  options.extraEnv["HOLMVIK_DEMO_PORT"] = "";
  options.extraEnv["HOLMVIK_DEMO_CA"] = "";
  startApp(options);
  expectEmailStep(kEnglish);
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) { return shows(t, "title", kEnglish.signInTitle); }))
      << "the lookup should reach the service over TLS: " << describeLastTree();
}

}  // namespace
}  // namespace holmvik::e2e
