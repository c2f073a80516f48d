// The page's panels, uploads and camera in the real app, signed in to the demo
// workspace: what the user answers is what the page's script receives.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kCompany = "Acme Demo";

class PagePanels : public E2eTest {
 protected:
  void signIn(const std::string& language = "en") {
    AppOptions options;
    options.language = language;
    startAndSignIn(options);
  }

  // Clicks a control of the page from a task of its own: a panel holds the page's
  // script until it is answered, and the probe's script must not wait for that.
  void clickLater(const std::string& id) {
    probe().eval("setTimeout(() => document.getElementById('" + id + "').click(), 0); true");
  }

  bool panelShown(const std::string& title = kCompany) {
    return waitFor([&] { return probe().state()["modal"] == title; });
  }
  bool panelClosed() {
    return waitFor([&] { return probe().state()["modal"].is_null(); });
  }

  json demoLog() { return probe().eval("window.demoLog"); }
  bool logged(const std::string& line) {
    return waitFor(
        [&] { return probe().eval("window.demoLog.includes(" + json(line).dump() + ")") == true; });
  }

  // The visible panel, from the probe's tree; the main window may bear the same title.
  json panelWindow() {
    const json tree = probe().tree();
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false) && window.value("title", "") == kCompany &&
          window["root"].value("id", "") == "page-panel") {
        return window;
      }
    }
    return nullptr;
  }

  static void collectTexts(const json& node, std::vector<std::string>& out) {
    if (!node.is_object() || !node.value("visible", true)) return;
    if (const std::string text = node.value("text", ""); !text.empty()) out.push_back(text);
    for (const auto& child : node.value("children", json::array())) collectTexts(child, out);
  }
  std::vector<std::string> panelTexts() {
    std::vector<std::string> texts;
    if (const json window = panelWindow(); window.is_object()) collectTexts(window["root"], texts);
    return texts;
  }

  // A real Escape key press to the panel's window, as the keyboard would send it. The
  // main window may bear the company's name too: the panel is the smaller one.
  bool pressEscapeInPanel() {
    const unsigned long panel = desktop().smallestWindowNamed(std::string("^") + kCompany + "$");
    return desktop().focus(panel) && desktop().key("Escape");
  }
};

// Every panel carries the company's name, shows the page's text, and gives the page
// exactly the answer the user chose: OK, Cancel, a real Escape key, a prompt's own
// default text, an emptied field. An upload hands the chosen files to the page.
TEST_F(PagePanels, AnswersReachThePageAndPanelsCarryTheCompanyName) {
  // In German: the confirm's and the prompt's buttons keep their English titles.
  signIn("de");
  ASSERT_FALSE(HasFatalFailure());

  clickLater("alert");
  ASSERT_TRUE(panelShown()) << probe().state().dump();
  {
    const auto texts = panelTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), kCompany), texts.end()) << json(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Hello from the workspace."), texts.end())
        << json(texts);
  }
  screenshot("alert");
  ASSERT_TRUE(probe().answerPanel("ok"));
  EXPECT_TRUE(panelClosed());
  EXPECT_TRUE(logged("alert: closed")) << demoLog();

  struct ConfirmCase {
    const char* how;
    const char* expected;
  };
  for (const ConfirmCase& c :
       {ConfirmCase{"ok", "confirm: true"}, ConfirmCase{"cancel", "confirm: false"},
        ConfirmCase{"escape", "confirm: false"}}) {
    SCOPED_TRACE(c.how);
    probe().eval("window.demoLog.length = 0; true");
    clickLater("confirm");
    ASSERT_TRUE(panelShown()) << probe().state().dump();
    const auto texts = panelTexts();
    // The buttons read "OK" and "Cancel" in every language of the app.
    for (const char* text : {kCompany, "Archive the old reports?", "Cancel", "OK"}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << json(texts);
    }
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Abbrechen"), texts.end()) << json(texts);
    if (std::string(c.how) == "escape") {
      ASSERT_TRUE(pressEscapeInPanel());
    } else {
      ASSERT_TRUE(probe().answerPanel(c.how));
    }
    EXPECT_TRUE(panelClosed());
    EXPECT_TRUE(logged(c.expected)) << demoLog();
    // Answered once: the partner widget's own reports may arrive meanwhile.
    EXPECT_EQ(probe().eval("window.demoLog.filter((l) => l.startsWith('confirm:')).length"), 1)
        << demoLog();
  }

  struct PromptCase {
    const char* how;
    std::optional<std::string> text;  // typed over the default text
    const char* expected;
  };
  for (const PromptCase& c :
       {PromptCase{"ok", std::nullopt, "prompt: Apollo"}, PromptCase{"ok", "", "prompt: "},
        PromptCase{"ok", "Hermes ✈", "prompt: Hermes ✈"},
        PromptCase{"cancel", "typed, then cancelled", "prompt: null"}}) {
    SCOPED_TRACE(c.expected);
    probe().eval("window.demoLog.length = 0; true");
    clickLater("prompt");
    ASSERT_TRUE(panelShown()) << probe().state().dump();
    const json window = panelWindow();
    std::vector<std::string> texts;
    collectTexts(window.is_object() ? window["root"] : json(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Name of the new project?"), texts.end())
        << json(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Apollo"), texts.end())
        << "the default text is in the field: " << json(texts);
    for (const char* text : {"Cancel", "OK"}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << json(texts);
    }
    ASSERT_TRUE(probe().answerPanel(c.how, c.text));
    EXPECT_TRUE(panelClosed());
    EXPECT_TRUE(logged(c.expected)) << demoLog();
  }

  // An upload: the file field is opened with the keyboard (a page may open a chooser
  // only on the user's gesture), and the page's change event sees the chosen files.
  const fs::path first = home().home() / "Quarterly plan.txt";
  const fs::path second = home().home() / "Ünïcode notes.md";
  std::ofstream(first) << "plan\n";
  std::ofstream(second) << "notes\n";
  probe().eval("window.demoLog.length = 0; document.getElementById('upload').focus(); true");
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("space"));
  ASSERT_TRUE(waitFor([&] { return probe().state()["modal"].is_string(); }))
      << probe().state().dump();
  screenshot("upload-chooser");
  ASSERT_TRUE(probe().answerPanel("ok", std::nullopt, {first.string(), second.string()}));
  EXPECT_TRUE(panelClosed());
  EXPECT_TRUE(logged("files: Quarterly plan.txt, Ünïcode notes.md")) << demoLog();
  EXPECT_EQ(probe().eval("document.getElementById('upload').files.length"), 2);

  // The page is still the signed-in workspace.
  EXPECT_TRUE(showsSignedInWorkspace());
}

// The camera, through the engine's fake devices: the workspace gets it, a foreign
// frame does not, also when both ask at the same moment. The engine remembers what a
// frame was given, so each case starts on a page that has not asked yet.
TEST_F(PagePanels, CameraIsTheWorkspacesAloneEvenWhenAForeignFrameAsksAtOnce) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(probe().mockCapture());
  const auto freshPage = [&] {
    probe().eval("window.oldPage = true; location.reload(); true");
    EXPECT_TRUE(waitFor(
        [&] {
          return probe().eval("window.oldPage ?? null").is_null() && showsSignedInWorkspace() &&
                 probe().eval("document.readyState") == "complete";
        },
        30s))
        << probe().state().dump();
    // A foreign frame that the page allows the camera, so that the engine's
    // permissions policy lets it ask: the app refuses it.
    probe().eval(
        "window.partnerReady = false; {"
        "  const frame = document.createElement('iframe');"
        "  frame.id = 'partner-camera'; frame.allow = 'camera';"
        "  frame.onload = () => { window.partnerReady = true; };"
        "  frame.src = WIDGET_ORIGIN + '/camera-widget';"
        "  document.body.append(frame);"
        "} true");
    EXPECT_TRUE(waitFor([&] { return probe().eval("window.partnerReady") == true; }));
  };
  const std::string partnerAsks =
      "document.getElementById('partner-camera').contentWindow.postMessage('camera', '*');";
  const std::string workspaceAsks = "document.getElementById('camera').click();";

  // Both at the same moment, for the same device.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    freshPage();
    probe().eval(std::string("window.demoLog.length = 0;")
                     .append(partnerAsks)
                     .append(workspaceAsks)
                     .append("true"));
    EXPECT_TRUE(logged("widget: partner camera denied (NotAllowedError)")) << demoLog();
    EXPECT_TRUE(logged("camera: granted")) << demoLog();
  }

  // One after the other: a refused foreign frame does not cost the workspace its
  // camera. The partner widget, which asks as it loads, has no allowance at all.
  freshPage();
  EXPECT_TRUE(logged("widget: camera denied (NotAllowedError)")) << demoLog();
  probe().eval("window.demoLog.length = 0;" + partnerAsks + "true");
  EXPECT_TRUE(logged("widget: partner camera denied (NotAllowedError)")) << demoLog();
  probe().eval("window.demoLog.length = 0;" + workspaceAsks + "true");
  EXPECT_TRUE(logged("camera: granted")) << demoLog();
  EXPECT_TRUE(showsSignedInWorkspace());
}

}  // namespace
}  // namespace holmvik::e2e
