// What the app makes of the system it runs on: the release's word on the web
// engine's security updates, and the graphics driver the engine draws through.
// Both are laid out as files the app is pointed at, so that every release
// tests every case.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the window says once (English, German), and what About says each time.
constexpr const char* kEngineNotice[] = {
    "This system’s web engine gets no more security updates. Debian 13 gets them.",
    "Die Web-Engine dieses Systems erhält keine Sicherheitsupdates mehr, Debian 13 schon."};
// In the same order as kEngineNotice, English at 0 and German at 1. The adjacent literals join
// into one string, and holds() compares whole texts, so a changed space or apostrophe is enough to
// miss the label.
constexpr const char* kEngineAbout[] = {
    "This system’s web engine no longer receives security updates. Debian 13 receives them: "
    "upgrade to keep the workspace safe.",
    "Die Web-Engine dieses Systems erhält keine Sicherheitsupdates mehr. Debian 13 erhält sie: "
    "Aktualisieren Sie, um den Arbeitsbereich zu schützen."};

// Every text of every window, shown or not (About keeps its pages in a stack).
void allTexts(const json& node, std::vector<std::string>& out) {
  if (node.contains("text") && node["text"].is_string() && !node["text"].get<std::string>().empty())
    out.push_back(node["text"]);
  // A tree has "windows", a window has a "root" and a widget has "children", so one recursion
  // walks all three shapes. The contains() guards matter: operator[] on a const json must not be
  // given a missing key.
  if (node.contains("root")) allTexts(node["root"], out);
  for (const auto& key : {"windows", "children"}) {
    if (node.contains(key)) {
      for (const auto& child : node[key]) allTexts(child, out);
    }
  }
}

// Matches a text only when it is equal to the whole of one, never as a part of a longer one.
bool holds(const json& tree, const std::string& text, bool shownOnly) {
  std::vector<std::string> texts;
  if (shownOnly) {
    texts = ui::texts(tree);
  } else {
    allTexts(tree, texts);
  }
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class RunningSystem : public E2eTest {
 protected:
  // The name may hold subdirectories, which are created first. The temporary stream closes at the
  // end of its statement, so the file is complete before an app started afterwards reads it. An
  // empty text still creates the file.
  fs::path writeFile(const std::string& name, const std::string& text) {
    fs::path file = artefacts() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return file;
  }
  void startOn(const fs::path& osRelease, const std::string& language) {
    AppOptions options;
    options.language = language;
    options.extraEnv["HOLMVIK_TEST_OS_RELEASE"] = osRelease.string();
    startApp(options);
  }
  // Opens About through its action, looks for the text among shown and hidden ones, then closes
  // About again. True needs both the text found and About gone afterwards.
  bool aboutSays(const std::string& text) {
    const json opened = probe().call({{"cmd", "action"}, {"name", "win.about"}});
    if (!opened.value("ok", false)) return false;
    // Kept in a variable rather than returned, so that the screenshot and Escape also happen when
    // the text is missing.
    const bool says = waitForTree(
        [&](const json& tree) { return ui::aboutShown(tree) && holds(tree, text, false); });
    // Counts up first, so one test's pictures are about-1, about-2 and so on, and a later run does
    // not reuse an earlier name.
    screenshot("about-" + std::to_string(++abouts_));
    desktop().key("Escape");
    return says && waitForTree([](const json& tree) { return !ui::aboutShown(tree); });
  }

 private:
  int abouts_ = 0;
};

TEST_F(RunningSystem,
       OnDebian12TheWindowTellsOnceAndAboutAlwaysThatTheEngineGetsNoSecurityUpdates) {
  const auto bookworm = writeFile("bookworm/os-release",
                                  "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                  "VERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\nID=debian\n");
  const auto trixie = writeFile("trixie/os-release",
                                "PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\n"
                                "VERSION_ID=\"13\"\nVERSION_CODENAME=trixie\nID=debian\n");
  startService();
  struct Run {
    const char* what;
    fs::path osRelease;
    const char* language;
    const char* notice;
    const char* about;
    bool noticeShows;
  };
  // The order matters: the first run shows the notice and closes it, and the second expects none
  // although the language has changed from German to English.
  const Run runs[] = {
      {"Debian 12, first start", bookworm, "de", kEngineNotice[1], kEngineAbout[1], true},
      {"Debian 12, again", bookworm, "en", kEngineNotice[0], kEngineAbout[0], false},
      {"Debian 13", trixie, "en", kEngineNotice[0], kEngineAbout[0], false},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    startOn(run.osRelease, run.language);
    // A fatal assertion inside a helper only leaves that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    // The notice comes with the window's first showing, or not at all.
    ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
        << describeLastTree();
    EXPECT_EQ(holds(probe().tree(), run.notice, true), run.noticeShows) << describeLastTree();
    if (run.noticeShows) {
      screenshot("engine-notice");
      // It stays until its button closes it.
      ASSERT_TRUE(clickWidget("notice-action") || probe().activate("notice-action"));
      EXPECT_TRUE(waitForTree([&](const json& tree) { return !holds(tree, run.notice, true); }));
    }
    const bool ended = run.osRelease == bookworm;
    if (ended) {
      EXPECT_TRUE(aboutSays(run.about)) << describeLastTree();
    } else {
      EXPECT_TRUE(aboutSays("Holmvik")) << describeLastTree();
      EXPECT_FALSE(holds(lastTree(), run.about, false));
    }
    quitApp();
  }
}

TEST_F(RunningSystem, NvidiasDriverTurnsTheEnginesDmabufRendererOffUnlessTheUserChose) {
  const fs::path nvidia = artefacts() / "nvidia";
  writeFile("nvidia/dev/dri/renderD128", "");
  writeFile("nvidia/proc/driver/nvidia/version",
            "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14\n");
  // This root has the same render node but no proc/driver/nvidia/version, the one difference
  // between the two.
  const fs::path mesa = artefacts() / "mesa";
  writeFile("mesa/dev/dri/renderD128", "");
  struct Run {
    const char* what;
    Environment env;
    // A json value so that it can be a string or null: "0" is the user's own setting kept, null is
    // no value at all.
    json disabled;  // WEBKIT_DISABLE_DMABUF_RENDERER as the engine finds it
  };
  const Run runs[] = {
      {"NVIDIA's driver", {{"HOLMVIK_TEST_SYSTEM_ROOT", nvidia.string()}}, "1"},
      {"NVIDIA's driver, the user's choice",
       {{"HOLMVIK_TEST_SYSTEM_ROOT", nvidia.string()}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       "0"},
      {"a Mesa GPU", {{"HOLMVIK_TEST_SYSTEM_ROOT", mesa.string()}}, nullptr},
  };
  startService();
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    AppOptions options;
    options.extraEnv = run.env;
    // Comparing addresses works because run is a reference into the array; a copy would never
    // match. Only the first case signs in and draws the workspace, the others just start the app.
    if (&run == &runs[0]) {
      // The workspace draws, through the shared-memory path.
      startAndSignIn(options);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_TRUE(showsSignedInWorkspace());
      screenshot("nvidia-workspace");
    } else {
      startApp(options);
      ASSERT_FALSE(HasFatalFailure());
    }
    // Not fatal, so that after a mismatch the app still quits and the remaining cases run.
    EXPECT_EQ(probe().state()["disableDmabufRenderer"], run.disabled);
    quitApp();
  }
}

}  // namespace
}  // namespace holmvik::e2e
