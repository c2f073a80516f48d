// The start screen end to end: the real app under Xvfb against the local service,
// driven with synthesized keyboard and mouse input and read through the test probe.

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "E2eTest.h"
#include "Firefox.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

struct Texts {
  std::string emailTitle, next, checking, signInTitle, signInButton, otherEmail, notSetUp,
      malformed, unreachable, refusedSharedMailbox, refusedWrongAccount;
};

const Texts kEnglish{"Welcome to Holmvik",
                     "Continue",
                     "Checking…",
                     "Sign in to Acme Demo",
                     "Sign in with Google",
                     "Use another e-mail",
                     "Your company does not use Holmvik yet. Check the address, or ask your "
                     "administrator.",
                     "That is not a full e-mail address.",
                     "Could not check right now. Check the connection and try again.",
                     "A shared mailbox cannot sign in. Use your own work account.",
                     "That Google account is not one of this company. Sign in with your work "
                     "account."};

// Only what the sign-in through the browser reads.
const Texts kGerman{"Willkommen bei Holmvik",
                    "Weiter",
                    "Wird geprüft…",
                    "Bei Acme Demo anmelden",
                    "Mit Google anmelden",
                    "Andere E-Mail verwenden",
                    {},
                    {},
                    {},
                    {},
                    "Dieses Google-Konto gehört nicht zu dieser Firma. Melden Sie sich mit Ihrem "
                    "Arbeitskonto an."};

const Texts kArabic{"مرحبًا بك في Holmvik",
                    "متابعة",
                    "جارٍ التحقق…",
                    "تسجيل الدخول إلى Acme Demo",
                    "تسجيل الدخول باستخدام Google",
                    "استخدام بريد آخر",
                    "شركتك لا تستخدم Holmvik بعد. تحقق من العنوان أو اسأل المسؤول.",
                    "هذا ليس عنوان بريد إلكتروني كاملًا.",
                    "تعذّر التحقق الآن. تحقق من الاتصال وحاول مرة أخرى.",
                    "لا يمكن لصندوق بريد مشترك تسجيل الدخول. استخدم حساب العمل الخاص بك.",
                    "حساب Google هذا لا يتبع هذه الشركة. سجّل الدخول بحساب العمل."};

AppOptions in(const std::string& language) {
  AppOptions options;
  options.language = language;
  return options;
}

std::string windowTitle(const json& tree) {
  return ui::mainWindow(tree).value("title", "");
}

bool laidOut(const json& tree, const std::string& id) {
  const auto n = ui::node(tree, id);
  return n && n->value("visible", false) && n->value("width", 0) > 0;
}

bool shows(const json& tree, const std::string& id, const std::string& text) {
  return laidOut(tree, id) && ui::text(tree, id) == text;
}

int left(const json& n) {
  return n.value("x", 0);
}
int right(const json& n) {
  return n.value("x", 0) + n.value("width", 0);
}

class StartFlow : public E2eTest {
 protected:
  // The e-mail step as a first start shows it.
  void expectEmailStep(const Texts& t) {
    ASSERT_TRUE(waitForTree([&](const json& tree) {
      return shows(tree, "title", t.emailTitle) && laidOut(tree, "email");
    })) << describeLastTree();
  }

  // Replaces the field's text by typing, as a person would, and presses Return.
  void typeAddress(const std::string& address) {
    ASSERT_TRUE(focusApp()) << "no window to type into";
    ASSERT_TRUE(desktop().key("ctrl+a"));
    ASSERT_TRUE(desktop().type(address));
    ASSERT_TRUE(waitForTree([&](const json& tree) { return ui::text(tree, "email") == address; }))
        << "the field did not take the typed text: " << describeLastTree();
    ASSERT_TRUE(desktop().key("Return"));
  }

  void expectError(const std::string& text) {
    ASSERT_TRUE(waitForTree([&](const json& tree) {
      return shows(tree, "error", text) && ui::node(tree, "continue")->value("sensitive", false);
    })) << "expected the error \""
        << text << "\": " << describeLastTree();
  }

  // Counts strongly red pixels of a widget on a screenshot.
  int redPixels(const std::filesystem::path& shot, const json& tree, const std::string& id) {
    const auto n = ui::node(tree, id);
    int wx = 0, wy = 0;
    if (!n || !appWindowOrigin(wx, wy)) return -1;
    int count = 0;
    for (const auto& p : Desktop::pixels(shot, wx + left(*n), wy + n->value("y", 0),
                                         n->value("width", 0), n->value("height", 0))) {
      if (p.r > 150 && p.g < 100 && p.b < 100) ++count;
    }
    return count;
  }

  // How far the drawn text of a widget stays from its left and right edges, read from a
  // screenshot: labels fill the column, so their bounds do not show the alignment.
  struct Margins {
    int left = -1, right = -1;
  };
  Margins inkMargins(const std::filesystem::path& shot, const json& tree, const std::string& id) {
    const auto n = ui::node(tree, id);
    int wx = 0, wy = 0;
    Margins m;
    if (!n || !appWindowOrigin(wx, wy)) return m;
    const int width = n->value("width", 0);
    const auto pixels =
        Desktop::pixels(shot, wx + left(*n), wy + n->value("y", 0), width, n->value("height", 0));
    if (pixels.empty()) return m;
    // Ink is whatever differs clearly from the background at the widget's corner.
    const auto bg = pixels.front();
    const auto far = [&bg](const Desktop::Pixel& p) {
      return std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 150;
    };
    int minX = width, maxX = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (far(pixels[i])) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
    if (maxX < 0) return m;
    return {minX, width - 1 - maxX};
  }

  // The logs kept for the test never show a one-time code or a session cookie.
  void expectNoSecretsInLogs() {
    static const std::regex code(R"(code=[A-Za-z0-9_-]{8,})");
    static const std::regex cookie(R"(holmvik_session=[A-Za-z0-9_-])");
    for (const auto& entry : std::filesystem::directory_iterator(artefacts())) {
      const auto ext = entry.path().extension();
      if (ext != ".log" && ext != ".jsonl") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_FALSE(std::regex_search(text, code)) << entry.path() << " shows a code";
      EXPECT_FALSE(std::regex_search(text, cookie)) << entry.path() << " shows a session";
    }
  }
};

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

// How the desktop hands the callback to the app: xdg-open in its generic mode runs
// the entry's Exec line (a second launch that forwards the URL to the running app);
// in GNOME mode it goes through GIO, which opens the D-Bus activatable entry with
// a D-Bus "Open" call.
struct HandOver {
  const char* name;
  const char* currentDesktop;  // XDG_CURRENT_DESKTOP; none for the generic mode
  const char* language;
  const Texts* texts;
};

void PrintTo(const HandOver& mode, std::ostream* out) {
  *out << mode.name;
}

class SignInThroughTheBrowser : public StartFlow, public ::testing::WithParamInterface<HandOver> {};

// The whole sign-in through the stand-in default browser: a refusal from the service
// first, then the workspace with the session cookie, which the page's script cannot read.
TEST_P(SignInThroughTheBrowser, OpensTheWorkspace) {
  const HandOver& mode = GetParam();
  const Texts& texts = *mode.texts;
  AppOptions options = in(mode.language);
  if (mode.currentDesktop) options.extraEnv["XDG_CURRENT_DESKTOP"] = mode.currentDesktop;
  startService();
  startApp(options);
  expectEmailStep(texts);
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([&](const json& t) { return shows(t, "title", texts.signInTitle); }))
      << describeLastTree();

  // Signed in to the browser with an account of another company.
  setBrowserPlan({"signin", "bo@globex.example"});
  ASSERT_TRUE(clickWidget("signin"));
  ASSERT_TRUE(waitForTree([&](const json& t) {
    return shows(t, "error", texts.refusedWrongAccount) && shows(t, "signin", texts.signInButton) &&
           ui::node(t, "signin")->value("sensitive", false);
  })) << describeLastTree()
      << "\nbrowser: " << browserLog();
  EXPECT_TRUE(shows(lastTree(), "title", texts.signInTitle)) << "the step should stay";
  screenshot(std::string(mode.language) + "-7-refused");

  setBrowserPlan({"signin", "ada@acme.example"});
  ASSERT_TRUE(clickWidget("signin")) << "the button should work again";
  json state;
  ASSERT_TRUE(waitFor(
      [&] {
        state = probe().state();
        return state.value("screen", "") == "web" && windowTitle(probe().tree()) == "Acme Demo" &&
               probe().eval("document.getElementById('account')?.textContent ?? null") ==
                   "Signed in as ada@acme.example";
      },
      30s))
      << state.dump() << "\nbrowser: " << browserLog();
  EXPECT_EQ(probe().eval("document.getElementById('company').textContent"), "Acme Demo");
  EXPECT_EQ(probe().eval("document.cookie.includes('holmvik_session')"), false)
      << "the session cookie must be HttpOnly";
  screenshot(std::string(mode.language) + "-8-workspace");

  const std::string log = browserLog();
  // The start page got the five items in their order, the device name last.
  const std::regex start(
      "open https://acme\\.holmvik\\.localhost:" + std::to_string(servicePort()) +
      "/api/mobile/v1/auth/start\\?client=desktop&code_challenge=<redacted>"
      "&code_challenge_method=S256&device_id=[A-Za-z0-9-]{8,100}"
      "(&device_name=[^&\\s]+)?\n");
  EXPECT_TRUE(std::regex_search(log, start)) << log;
  EXPECT_NE(log.find("sign-in page shown"), std::string::npos) << log;
  EXPECT_NE(log.find("callback com.holmvik.desktop://auth-done?error=wrong_account"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("callback com.holmvik.desktop://auth-done?code=<redacted>"), std::string::npos)
      << log;
  EXPECT_NE(log.find("hand-over page says the tab can be closed"), std::string::npos) << log;
  // Both hand-overs (the refusal and the code) went through xdg-open without an error.
  const auto count = [&log](const std::string& text) {
    std::size_t n = 0;
    for (auto pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("xdg-open exit 0\n"), 2u) << log;
  EXPECT_EQ(count("xdg-open exit "), 2u) << log;

  // The next start goes straight to the workspace, still signed in.
  ASSERT_TRUE(quitApp());
  startApp(options);
  ASSERT_TRUE(waitFor([&] {
    return probe().state().value("screen", "") == "web" &&
           probe().eval("document.getElementById('account')?.textContent ?? null") ==
               "Signed in as ada@acme.example";
  })) << probe().state().dump();
  EXPECT_EQ(windowTitle(probe().tree()), "Acme Demo");
  expectNoSecretsInLogs();
}

INSTANTIATE_TEST_SUITE_P(Desktops, SignInThroughTheBrowser,
                         ::testing::Values(HandOver{"GenericXdgOpen", nullptr, "en", &kEnglish},
                                           HandOver{"GnomeXdgOpen", "GNOME", "de", &kGerman}),
                         [](const ::testing::TestParamInfo<HandOver>& mode) {
                           return std::string(mode.param.name);
                         });

// The real thing: Firefox ESR from Debian is the default browser. It loads the start
// page from the local service, which approves the demo account at once, and hands the
// callback to the desktop by itself; the app ends signed in.
class RealBrowser : public StartFlow {
 protected:
  void TearDown() override {
    firefox.reset();
    StartFlow::TearDown();
  }
  std::unique_ptr<Firefox> firefox;
};

TEST_F(RealBrowser, FirefoxSignsInAndHandsTheCallbackToTheApp) {
  if (Firefox::executable().empty()) {
    GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh installs it)";
  }
  startService({"--auto-approve"});
  firefox = std::make_unique<Firefox>(desktop(), home().root(), serviceCa(), artefacts());
  startApp(in("en"));
  expectEmailStep(kEnglish);
  typeAddress("ada@acme.example");
  ASSERT_TRUE(waitForTree([](const json& t) { return shows(t, "title", kEnglish.signInTitle); }))
      << describeLastTree();

  ASSERT_TRUE(clickWidget("signin"));
  json state;
  // A browser's first start takes a while on a loaded machine.
  ASSERT_TRUE(waitFor(
      [&] {
        state = probe().state();
        return state.value("screen", "") == "web" &&
               probe().eval("document.getElementById('account')?.textContent ?? null") ==
                   "Signed in as ada@acme.example";
      },
      120s))
      << state.dump() << "\nsee " << (artefacts() / "firefox.log");
  EXPECT_TRUE(firefox->started()) << "the app did not start the default browser";
  EXPECT_EQ(windowTitle(probe().tree()), "Acme Demo");
  screenshot("firefox-workspace");
  expectNoSecretsInLogs();
}

}  // namespace
}  // namespace holmvik::e2e
