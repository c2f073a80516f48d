// The main window as a GNOME app shows it: a header bar whose primary menu holds
// every menu entry, the desktop's dark style, messages as toasts, and the
// downloads button.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every node of a tree, depth first, in the order the window shows them.
void collect(const json& node, std::vector<json>& out) {
  out.push_back(node);
  for (const auto& child : node["children"]) collect(child, out);
}

std::vector<json> nodesOf(const json& tree) {
  std::vector<json> all;
  for (const auto& window : tree["windows"]) collect(window["root"], all);
  return all;
}

// The visible texts of the open primary menu, in order; empty while it is closed.
std::vector<std::string> menuTexts(const json& tree) {
  std::vector<std::string> texts;
  for (const auto& node : nodesOf(tree)) {
    if (node.value("type", "") != "GtkPopoverMenu" || !node.value("visible", false)) continue;
    std::vector<json> inside;
    collect(node, inside);
    for (const auto& part : inside) {
      if (part.value("visible", false) && part.value("type", "") == "GtkLabel" &&
          !part.value("text", "").empty()) {
        texts.push_back(part.value("text", ""));
      }
    }
  }
  return texts;
}

// Mean luminance (0..1) of a rectangle of a screenshot.
double luminance(const fs::path& png, int x, int y, int width, int height) {
  const auto pixels = Desktop::pixels(png, x, y, width, height);
  if (pixels.empty()) return -1;
  double sum = 0;
  for (const auto& p : pixels) sum += (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255.0;
  return sum / static_cast<double>(pixels.size());
}

class Window : public E2eTest {
 protected:
  std::string ownOrigin() const {
    return "https://acme.holmvik.localhost:" + std::to_string(servicePort());
  }

  // The start screen's background, from a screenshot of the whole screen.
  double startScreenLuminance(const std::string& name) {
    const fs::path shot = screenshot(name);
    int x = 0, y = 0;
    const auto start = ui::node(probe().tree(), "start");
    if (!start || !appWindowOrigin(x, y)) return -1;
    // A strip along the left edge of the start screen: background only.
    return luminance(shot, x + start->value("x", 0) + 4, y + start->value("y", 0) + 4, 24,
                     start->value("height", 0) - 8);
  }

  // The enabled entries of the open primary menu, in order.
  static std::vector<std::string> enabledEntries(const json& tree) {
    std::vector<std::string> entries;
    for (const auto& node : nodesOf(tree)) {
      if (node.value("type", "") != "GtkPopoverMenu" || !node.value("visible", false)) continue;
      std::vector<json> inside;
      collect(node, inside);
      for (const auto& part : inside) {
        if (part.value("type", "") != "GtkModelButton" || !part.value("visible", false) ||
            !part.value("sensitive", false)) {
          continue;
        }
        std::vector<json> labels;
        collect(part, labels);
        for (const auto& label : labels) {
          if (label.value("type", "") == "GtkLabel" && !label.value("text", "").empty()) {
            entries.push_back(label.value("text", ""));
            break;
          }
        }
      }
    }
    return entries;
  }

  // What has the keyboard focus in the open primary menu: an entry's label, "zoom"
  // for the zoom row, empty for nothing.
  static std::string focusedEntry(const json& tree) {
    for (const auto& node : nodesOf(tree)) {
      if (node.value("type", "") != "GtkPopoverMenu" || !node.value("visible", false)) continue;
      std::vector<json> inside;
      collect(node, inside);
      for (const auto& part : inside) {
        if (!part.value("focus", false)) continue;
        if (part.value("type", "") == "GtkModelButton") {
          std::vector<json> labels;
          collect(part, labels);
          for (const auto& label : labels) {
            if (label.value("type", "") == "GtkLabel" && !label.value("text", "").empty())
              return label.value("text", "");
          }
        }
        const std::string id = part.value("id", "");
        if (id == "zoom-out" || id == "actual-size" || id == "zoom-in") return "zoom";
      }
    }
    return {};
  }

  // Chooses an entry as a keyboard user would: F10 opens the menu, Down moves the
  // focus over its enabled entries until it is on the entry, Return chooses.
  bool choose(const std::string& entry) {
    if (!focusApp() || !desktop().key("F10")) return false;
    std::string focused;
    if (!waitForTree([&](const json& tree) {
          focused = focusedEntry(tree);
          return !focused.empty();
        })) {
      return false;
    }
    const auto entries = enabledEntries(lastTree());
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) return false;
    for (std::size_t press = 0; press <= entries.size() && focused != entry; ++press) {
      const std::string before = focused;
      if (!desktop().key("Down")) return false;
      if (!waitForTree([&](const json& tree) {
            focused = focusedEntry(tree);
            return !focused.empty() && focused != before;
          })) {
        return false;
      }
    }
    return focused == entry && desktop().key("Return");
  }

  bool prefersDark() {
    return probe().eval("matchMedia('(prefers-color-scheme: dark)').matches") == true;
  }

  // The app's download list, as the probe reports it.
  json downloads() { return probe().state()["downloads"]; }
  long downloadsIn(const std::string& state) {
    long count = 0;
    for (const auto& entry : downloads()) count += entry.value("state", "") == state ? 1 : 0;
    return count;
  }
};

// The primary menu is short, as a GNOME app's is: zoom as a row, the page's and the
// company's entries, Keyboard Shortcuts and About; no editing entries, no Hide,
// Minimize or Close Window. F10 opens it. Ctrl+? opens the Keyboard Shortcuts window,
// which lists every entry of the menus that has a shortcut, with it. There is no
// menu bar.
TEST_F(Window, ThePrimaryMenuIsShortAndTheShortcutsWindowListsEveryShortcut) {
  startService();
  startApp();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }));
  const json tree = probe().tree();
  EXPECT_TRUE(ui::visible(tree, "header-bar"));
  EXPECT_TRUE(ui::visible(tree, "main-menu"));
  EXPECT_FALSE(ui::visible(tree, "downloads")) << "no downloads yet";
  for (const auto& node : nodesOf(tree)) {
    EXPECT_NE(node.value("type", ""), "GtkPopoverMenuBar") << "no menu bar";
  }

  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("F10"));
  ASSERT_TRUE(waitForTree([](const json& t) { return !menuTexts(t).empty(); }))
      << describeLastTree();
  screenshot("primary-menu");
  const auto shown = menuTexts(lastTree());
  const std::vector<std::string> expected{"100%",         "Reload",          "Ctrl+R",
                                          "Find…",        "Ctrl+F",          "Print…",
                                          "Ctrl+P",       "Open in Browser", "Full Screen",
                                          "F11",          "Change company…", "Start at Login",
                                          "Quit Holmvik", "Ctrl+Q",          "Keyboard Shortcuts",
                                          "Ctrl+?",       "About Holmvik"};
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(ui::visible(lastTree(), "zoom-in") && ui::visible(lastTree(), "zoom-out"));
  ASSERT_TRUE(desktop().key("Escape"));
  EXPECT_TRUE(waitForTree([](const json& t) { return menuTexts(t).empty(); }));

  // Every entry with a shortcut, under its menu's title, in the shortcuts window.
  ASSERT_TRUE(desktop().key("ctrl+question"));
  const auto shortcutsTexts = [](const json& t) {
    std::vector<std::string> texts;
    for (const auto& window : t["windows"]) {
      if (!window.value("visible", false) || window["root"].value("id", "") != "shortcuts-window")
        continue;
      std::vector<json> inside;
      collect(window["root"], inside);
      for (const auto& part : inside) {
        if (part.value("type", "") == "GtkLabel" && !part.value("text", "").empty())
          texts.push_back(part.value("text", ""));
      }
    }
    return texts;
  };
  ASSERT_TRUE(waitForTree([&](const json& t) { return !shortcutsTexts(t).empty(); }))
      << describeLastTree();
  screenshot("shortcuts-window");
  const auto listed = shortcutsTexts(lastTree());
  std::size_t withShortcut = 0;
  const json menus = probe().menu()["menus"];
  for (const auto& menu : menus) {
    bool titled = false;
    for (const auto& item : menu["items"]) {
      if (item.value("accel", "").empty()) continue;
      ++withShortcut;
      const std::string title = item.value("title", "");
      EXPECT_NE(std::find(listed.begin(), listed.end(), title), listed.end()) << title;
      titled = true;
    }
    if (titled) {
      const std::string heading = menu.value("title", "");
      EXPECT_NE(std::find(listed.begin(), listed.end(), heading), listed.end()) << heading;
    }
  }
  EXPECT_GE(withShortcut, 14u) << "the menus' shortcuts";
  for (const char* entry : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Close Window",
                            "Keyboard Shortcuts"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), entry), listed.end()) << entry;
  }
  ASSERT_TRUE(desktop().key("Escape"));
  EXPECT_TRUE(waitForTree([&](const json& t) { return shortcutsTexts(t).empty(); }));
}

// Entries chosen in the primary menu do what the menus did; the editing entries,
// which the menu no longer holds, answer their keys. Minimize, Hide and Full Screen
// need a window manager, which this session lacks: they are chosen (Minimize and
// Hide through their actions: the window manager's title bar and menu hold them),
// and the window goes on answering.
TEST_F(Window, EntriesOfThePrimaryMenuActOnTheStartScreen) {
  startService();
  startApp();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }));
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().type("ada@acme.example"));
  const auto field = [&] { return ui::text(probe().tree(), "email").value_or("?"); };
  ASSERT_TRUE(waitFor([&] { return field() == "ada@acme.example"; }));
  struct Step {
    const char* keys;
    const char* field;
  };
  for (const Step& step :
       {Step{"ctrl+a", "ada@acme.example"}, Step{"ctrl+x", ""}, Step{"ctrl+z", "ada@acme.example"},
        Step{"shift+ctrl+z", ""}, Step{"ctrl+v", "ada@acme.example"}, Step{"ctrl+a", nullptr},
        Step{"ctrl+c", "ada@acme.example"}, Step{"ctrl+v", "ada@acme.example"}}) {
    SCOPED_TRACE(step.keys);
    ASSERT_TRUE(focusApp() && desktop().key(step.keys));
    if (step.field) {
      EXPECT_TRUE(waitFor([&] { return field() == step.field; })) << field();
    }
  }
  for (const char* entry : {"Full Screen", "Full Screen"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(choose(entry));
    EXPECT_TRUE(waitFor([&] { return menuTexts(probe().tree()).empty(); }));
  }
  for (const char* action : {"minimize", "hide"}) {
    SCOPED_TRACE(action);
    EXPECT_TRUE(probe().call({{"cmd", "action"}, {"name", action}}).value("enabled", false));
  }
  ASSERT_TRUE(choose("About Holmvik"));
  ASSERT_TRUE(waitForTree(ui::aboutShown));
  screenshot("about");
  ASSERT_TRUE(desktop().key("Escape"));
  EXPECT_TRUE(waitForTree([](const json& tree) { return !ui::aboutShown(tree); }));

  ASSERT_TRUE(choose("Quit Holmvik"));
  EXPECT_TRUE(waitFor([&] { return !appRunning(); }, 20s));
}

TEST_F(Window, EntriesOfThePrimaryMenuActOnTheWorkspace) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  const auto zoom = [&] { return probe().call({{"cmd", "zoom"}}).value("zoom", 0.0); };
  // The zoom row's buttons, pressed in the open menu, which stays open; its middle
  // shows the zoom.
  ASSERT_TRUE(focusApp() && desktop().key("F10"));
  ASSERT_TRUE(waitForTree([](const json& t) { return ui::visible(t, "zoom-in"); }));
  ASSERT_TRUE(probe().activate("zoom-in"));
  EXPECT_TRUE(waitFor([&] { return zoom() > 1.0; })) << zoom();
  EXPECT_TRUE(ui::visible(probe().tree(), "zoom-out")) << "the menu stays open";
  ASSERT_TRUE(probe().activate("zoom-out"));
  ASSERT_TRUE(probe().activate("zoom-out"));
  EXPECT_TRUE(waitFor([&] { return zoom() < 1.0; })) << zoom();
  const auto middle = [&] {
    const auto node = ui::node(probe().tree(), "actual-size");
    return node ? node->value("text", "") : std::string();
  };
  EXPECT_TRUE(waitFor([&] { return middle() == "90%"; })) << middle();
  ASSERT_TRUE(probe().activate("actual-size"));
  EXPECT_TRUE(waitFor([&] { return zoom() == 1.0; })) << zoom();
  EXPECT_TRUE(waitFor([&] { return middle() == "100%"; })) << middle();
  ASSERT_TRUE(desktop().key("Escape"));
  ASSERT_TRUE(waitForTree([](const json& t) { return menuTexts(t).empty(); }))
      << json(menuTexts(lastTree())).dump();

  ASSERT_TRUE(choose("Find…"));
  EXPECT_TRUE(waitForTree([](const json& t) { return ui::visible(t, "find-entry"); }));
  ASSERT_TRUE(desktop().key("Escape"));

  probe().eval("window.demoMark = 'here'; true");
  ASSERT_TRUE(choose("Reload"));
  EXPECT_TRUE(waitFor([&] {
    return probe().eval(
               "window.demoMark === undefined && "
               "document.getElementById('account') !== null") == true;
  }));

  const std::string before = browserLog();
  ASSERT_TRUE(choose("Open in Browser"));
  EXPECT_TRUE(waitFor([&] { return browserLog().size() > before.size(); })) << browserLog();

  ASSERT_TRUE(choose("Print…"));
  const auto printDialog = [](const json& tree) {
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false) &&
          window["root"].value("type", "") == "GtkPrintUnixDialog") {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(waitForTree(printDialog));
  screenshot("print-from-menu");
  ASSERT_TRUE(desktop().key("Escape"));
  EXPECT_TRUE(waitForTree([&](const json& tree) { return !printDialog(tree); }));

  ASSERT_TRUE(choose("Change company…"));
  EXPECT_TRUE(waitForTree([](const json& t) { return ui::visible(t, "email"); }));
  // Close Window is on the close button and its key.
  ASSERT_TRUE(focusApp() && desktop().key("ctrl+w"));
  EXPECT_TRUE(waitFor([&] { return !probe().call({{"cmd", "window"}}).value("visible", true); }));
  EXPECT_TRUE(quitApp());
}

// With the desktop in dark mode the start screen is dark, and the workspace page
// is told so; in light mode neither.
TEST_F(Window, TheDesktopsDarkStyleReachesTheStartScreenAndThePage) {
  struct Case {
    const char* name;
    const char* scheme;
    bool dark;
  };
  startService();
  for (const Case& c : {Case{"dark", "prefer-dark", true}, Case{"light", "prefer-light", false}}) {
    SCOPED_TRACE(c.name);
    AppOptions options;
    options.extraEnv["ADW_DEBUG_COLOR_SCHEME"] = c.scheme;
    startApp(options);
    // The second start opens the remembered workspace: back to the start screen.
    if (waitFor([&] { return probe().state().value("screen", "") == "web"; }, 3s)) {
      probe().call({{"cmd", "action"}, {"name", "change-company"}});
    }
    ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }));
    EXPECT_EQ(probe().state().value("dark", !c.dark), c.dark);
    const double light = startScreenLuminance(std::string("start-") + c.name);
    EXPECT_TRUE(c.dark ? light >= 0 && light < 0.3 : light > 0.7) << light;
    signInFromStartScreen(false);
    ASSERT_TRUE(showsSignedInWorkspace());
    EXPECT_EQ(prefersDark(), c.dark);
    screenshot(std::string("workspace-") + c.name);
    ASSERT_TRUE(quitApp());
  }
}

// Five downloads with no file manager ask nothing: the downloads button lists
// them saved. One whose server goes away midway is listed as failed.
TEST_F(Window, DownloadsAreListedAndNoneAsksAQuestion) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "file-" + std::to_string(i) + ".txt";
    probe().eval(
        std::string("{ const a = document.createElement('a'); a.href = '/files/named?body=")
            .append(name)
            .append("'; a.download = '")
            .append(name)
            .append("'; document.body.append(a); a.click(); a.remove(); true }"));
    // One after the other: a page's next click must not overtake an undecided one.
    ASSERT_TRUE(waitFor([&] { return downloadsIn("saved") == i; })) << downloads().dump();
  }
  EXPECT_TRUE(probe().state()["modal"].is_null()) << "no dialog";
  // This session has no file manager: the window names the last one and offers to
  // open it, once the desktop has answered that nothing shows the file.
  EXPECT_TRUE(waitFor([&] {
    return probe().state().value("toast", "") == "Downloaded \u2068file-5.txt\u2069";
  })) << probe().state().value("toast", "");
  EXPECT_TRUE(ui::visible(probe().tree(), "notice-action")) << describeLastTree();
  // The toast on screen says it, not only the app's record of it.
  const auto shown = ui::texts(probe().tree());
  EXPECT_NE(std::find(shown.begin(), shown.end(), probe().state().value("toast", "")), shown.end());
  ASSERT_TRUE(ui::visible(probe().tree(), "downloads"));
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(clickWidget("downloads"));
  screenshot("downloads-click");
  ASSERT_TRUE(waitForTree([](const json& t) { return ui::visible(t, "downloads-list"); }));
  long rows = 0;
  for (const auto& node : nodesOf(lastTree())) {
    if (node.value("id", "") == "download-state" && node.value("visible", false)) {
      EXPECT_EQ(node.value("text", ""), "Saved");
      ++rows;
    }
  }
  EXPECT_EQ(rows, 5);
  screenshot("downloads-list");
  ASSERT_TRUE(desktop().key("Escape"));

  // A large file, and the server gone while it runs.
  probe().eval("document.getElementById('download-big').click(); true");
  ASSERT_TRUE(waitFor([&] { return downloadsIn("running") == 1; })) << downloads().dump();
  stopService();
  EXPECT_TRUE(waitFor([&] { return downloadsIn("failed") == 1; }, 30s)) << downloads().dump();
  EXPECT_EQ(downloads().back().value("name", ""), "big.bin");
  EXPECT_TRUE(probe().state()["modal"].is_null()) << "no dialog";
  EXPECT_EQ(probe().state().value("toast", ""), "\u2068big.bin\u2069 could not be downloaded");
}

// Print to File proposes the page's title in the Documents folder, or home.
TEST_F(Window, PrintToFileProposesThePagesTitle) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  probe().eval("document.title = 'Q3 / plan'; true");
  // The engine hands the new title over a moment later.
  const std::string expected = "file://" + home().home().string() + "/Q3%20%20%20plan.pdf";
  EXPECT_TRUE(waitFor([&] { return probe().state().value("printFile", "") == expected; }))
      << probe().state().value("printFile", "");
}

}  // namespace
}  // namespace holmvik::e2e
