// Zoom, find, print, load progress and the app's own page for a workspace that
// could not load, in the real app against the demo workspace.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Everyday : public E2eTest {
 protected:
  void startAt(const std::string& language) {
    AppOptions options;
    options.language = language;
    startApp(options);
  }

  // Through the probe: a second sign-in in the same run cannot find the
  // window's place on the screen again once it printed.
  void signIn() { signInFromStartScreen(/*keys=*/false); }

  bool waitForWorkspace() {
    return waitFor([&] { return showsSignedInWorkspace(); }, 30s);
  }

  double zoom() { return probe().call({{"cmd", "zoom"}}).value("zoom", 0.0); }

  // Reloads with the keyboard, as a user would, and waits for the app's page.
  bool reloadToFailurePage(const std::string& cause) {
    if (!focusApp() || !desktop().key("ctrl+r")) return false;
    return waitFor(
        [&] {
          return probe().eval("document.getElementById('load-failure')?.dataset.cause ?? null") ==
                 cause;
        },
        30s);
  }

  json failurePage() {
    return probe().eval(
        "({lang: document.documentElement.lang, dir: document.documentElement.dir,"
        " title: document.querySelector('h1').textContent,"
        " button: document.getElementById('try-again').textContent,"
        " links: document.querySelectorAll('a').length,"
        " buttons: document.querySelectorAll('button').length})");
  }
};

TEST_F(Everyday, ZoomFindPrintAndTheFailurePageInEnglishAndArabic) {
  startService();
  startAt("en");
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  const std::string origin = "https://acme.holmvik.localhost:" + std::to_string(servicePort());

  // Loaded: the progress bar is gone.
  ASSERT_TRUE(waitForTree([](const json& tree) {
    return ui::node(tree, "load-progress") && !ui::visible(tree, "load-progress");
  })) << describeLastTree();

  // Zoom with the keys people press; each step is what the menu does.
  EXPECT_EQ(zoom(), 1.0);
  ASSERT_TRUE(focusApp());
  for (const auto& [key, expected] :
       {std::pair{"ctrl+plus", 1.1}, std::pair{"ctrl+plus", 1.25}, std::pair{"ctrl+minus", 1.1},
        std::pair{"ctrl+0", 1.0}, std::pair{"ctrl+equal", 1.1}, std::pair{"ctrl+plus", 1.25}}) {
    ASSERT_TRUE(desktop().key(key));
    // Captured by name: clang before 16 cannot capture a structured binding.
    EXPECT_TRUE(waitFor([&, expected = expected] { return zoom() == expected; }, 5s))
        << key << " gave " << zoom();
  }

  // Find: Ctrl+F, a word that is on the page three times in two cases.
  EXPECT_EQ(probe().eval("document.body.insertAdjacentHTML('beforeend',"
                         " '<p>kumquat and Kumquat</p><p>one more kumquat</p>'); true"),
            true);
  ASSERT_TRUE(desktop().key("ctrl+f"));
  ASSERT_TRUE(waitForTree([](const json& tree) {
    const auto entry = ui::node(tree, "find-entry");
    return entry && entry->value("visible", false) && entry->value("focus", false);
  })) << describeLastTree();
  ASSERT_TRUE(desktop().type("kumquat"));
  EXPECT_TRUE(waitForTree([](const json& tree) {
    return ui::text(tree, "find-count") == "Matches: \u20683\u2069";
  })) << describeLastTree();
  ASSERT_TRUE(desktop().key("Return"));  // next match
  std::this_thread::sleep_for(std::chrono::seconds(2));
  screenshot("find-bar");
  ASSERT_TRUE(desktop().type("zz"));
  EXPECT_TRUE(waitForTree([](const json& tree) {
    return ui::text(tree, "find-count") == "No matches";
  })) << describeLastTree();
  ASSERT_TRUE(desktop().key("Escape"));
  EXPECT_TRUE(waitForTree([](const json& tree) { return !ui::visible(tree, "find-entry"); }))
      << describeLastTree();

  // Print: to a PDF file through GTK's print-to-file printer.
  const fs::path pdf = artefacts() / "workspace.pdf";
  fs::remove(pdf);
  EXPECT_EQ(
      probe().call({{"cmd", "print-to-file"}, {"path", pdf.string()}}, 60s).value("ok", false),
      true);
  ASSERT_TRUE(waitFor([&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }, 20s));
  EXPECT_EQ(readAll(pdf).substr(0, 5), "%PDF-");

  // The service goes away: a reload shows the app's page in place of the
  // workspace, and nothing retries by itself.
  stopService();
  ASSERT_TRUE(reloadToFailurePage("not-answering"));
  const json english = failurePage();
  EXPECT_EQ(english.value("lang", ""), "en");
  EXPECT_EQ(english.value("dir", ""), "ltr");
  EXPECT_EQ(english.value("title", ""), "The workspace is not answering");
  EXPECT_EQ(english.value("button", ""), "Try again");
  EXPECT_EQ(english.value("links", -1), 0);
  EXPECT_EQ(english.value("buttons", -1), 1);
  // The failed address stays the page's address, so Reload asks for it again.
  EXPECT_EQ(probe().state().value("url", ""), origin + "/");
  screenshot("failure-page-en");

  // Back again: "Try again" loads the workspace. The restarted service has
  // forgotten its sessions, so the way back leads through sign-in.
  startService();
  EXPECT_EQ(probe().eval("document.getElementById('try-again').click(); true"), true);
  ASSERT_TRUE(waitFor(
      [&] {
        const auto state = probe().state();
        if (state.value("screen", "") == "start") return true;
        return probe().eval(
                   "document.getElementById('load-failure') === null && "
                   "document.readyState === 'complete'") == true;
      },
      20s))
      << probe().state().dump();
  if (probe().state().value("screen", "") == "start") signIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitForWorkspace()) << probe().state().dump() << " "
                                  << probe().eval("document.body.innerText.slice(0, 200)");

  // The zoom survives a restart, here in Arabic.
  ASSERT_TRUE(quitApp());
  startAt("ar");
  ASSERT_TRUE(waitForWorkspace()) << probe().state().dump();
  EXPECT_EQ(zoom(), 1.25);

  stopService();
  ASSERT_TRUE(reloadToFailurePage("not-answering"));
  const json arabic = failurePage();
  EXPECT_EQ(arabic.value("lang", ""), "ar");
  EXPECT_EQ(arabic.value("dir", ""), "rtl");
  EXPECT_EQ(arabic.value("title", ""), "مساحة العمل لا تستجيب");
  EXPECT_EQ(arabic.value("button", ""), "حاول مرة أخرى");
  screenshot("failure-page-ar");

  // Back with a certificate from a CA the app does not trust (the service's
  // kept CA is gone, so it makes a new one): the page says so and offers no
  // way past it.
  std::filesystem::remove(home().root() / "service" / "ca-key.pem");
  startService();
  ASSERT_TRUE(reloadToFailurePage("certificate"));
  const json certificate = failurePage();
  EXPECT_EQ(certificate.value("title", ""), "هذا الاتصال غير آمن");
  EXPECT_EQ(certificate.value("links", -1), 0);
  EXPECT_EQ(certificate.value("buttons", -1), 1);
  EXPECT_EQ(probe().state().value("url", ""), origin + "/");

  // Ctrl+P opens the system print dialog, and Quit still ends the app while
  // it is open.
  const auto printDialogShown = [](const json& tree) {
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false) &&
          window["root"].value("type", "") == "GtkPrintUnixDialog") {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("ctrl+p"));
  EXPECT_TRUE(waitForTree(printDialogShown)) << lastTree().dump().substr(0, 300);
  screenshot("print-dialog");
  EXPECT_TRUE(quitApp());
}

}  // namespace
}  // namespace holmvik::e2e
