// Signing in through the browser end to end: the stand-in default browser
// under each way a desktop hands the callback over, and the real Firefox.

#include <signal.h>

#include "Firefox.h"
#include "StartFlow.h"

namespace holmvik::e2e {
namespace {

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
