// The app's presence while its window is closed: the status item on a desktop with a
// tray, nothing on one without, the background notice, start at login, and the
// indicator of a camera in use.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eTest.h"
#include "FakeStatusNotifierWatcher.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

class Presence : public E2eTest {
 protected:
  void closeWindow() { ASSERT_TRUE(probe().call({{"cmd", "closewindow"}}).value("ok", false)); }

  // Asked of the main window alone: a small answer while the window draws anew.
  bool windowVisible() { return probe().call({{"cmd", "window"}}).value("visible", false); }

  void startAtStartScreen(const AppOptions& options = {}) {
    startService();
    startApp(options);
    ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
        << describeLastTree();
  }

  std::string demoId() const { return paths::appId() + ".Demo"; }
  std::filesystem::path autostartFile() {
    return home().config() / "autostart" / (demoId() + ".desktop");
  }

  // The app's object at that path answers on the bus.
  bool appServes(const std::string& path) {
    std::string output;
    const int code =
        runCommand({"gdbus", "introspect", "--session", "--dest", demoId(), "--object-path", path},
                   appEnvironment({}), 10s, &output);
    return code == 0 && output.find("org.kde.StatusNotifierItem") != std::string::npos;
  }
};

TEST_F(Presence, TheStatusItemComesWithATrayAndItsMenuShowsTheWindowAndQuits) {
  // No tray on this desktop yet: nothing is announced or served, and nothing waits.
  startAtStartScreen();
  EXPECT_FALSE(appServes("/StatusNotifierItem"));
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));

  // A tray comes up: the item is announced to it, once.
  FakeStatusNotifierWatcher tray(busAddress());
  ASSERT_TRUE(waitFor([&] { return tray.registrations().size() == 1; }));
  const auto item = tray.registrations().front();
  EXPECT_EQ(tray.property(item, "Id"), demoId());
  EXPECT_EQ(tray.property(item, "Status"), "Active");
  EXPECT_EQ(tray.property(item, "Title"), "Holmvik");
  EXPECT_FALSE(tray.property(item, "IconPixmap").empty()) << "the built-in icon travels along";
  const auto entries = tray.menu(item);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Show Holmvik");
  EXPECT_EQ(entries[1].label, "Quit");

  // "Show" and a click on the item each bring the closed window back.
  tray.click(item, entries[0].id);
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));
  tray.activate(item);
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  EXPECT_EQ(tray.registrations().size(), 1u);

  // "Quit" ends the app; the answer to the click may be lost with the process.
  try {
    tray.click(item, entries[1].id);
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(waitFor([&] { return !appRunning(); }, 15s)) << "Quit in the tray did not quit";
}

TEST_F(Presence, WaitingNotificationsMakeTheStatusItemAskForAttention) {
  FakeStatusNotifierWatcher tray(busAddress());
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitFor([&] { return tray.registrations().size() == 1; }));
  const auto item = tray.registrations().front();
  const auto status = [&] { return tray.property(item, "Status"); };
  EXPECT_EQ(status(), "Active");

  // Two of the page's notifications while the window is closed.
  probe().eval("Notification.requestPermission().then(() => {}); true");
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));
  probe().eval("window.first = new Notification('First'); true");
  probe().eval("window.second = new Notification('Second'); true");
  ASSERT_TRUE(waitFor([&] { return status() == "NeedsAttention"; })) << status();
  EXPECT_EQ(tray.property(item, "ToolTip")[3], "Unread notifications: 2");
  EXPECT_FALSE(tray.property(item, "AttentionIconPixmap").empty());

  // A click on the item brings the window back; once the user is in it, the item calms.
  tray.activate(item);
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  ASSERT_TRUE(focusApp());
  EXPECT_TRUE(waitFor([&] { return status() == "Active"; })) << status();
}

TEST_F(Presence, AClickOnTheBackgroundNoticeShowsTheWindow) {
  AppOptions german;
  german.language = "de";
  startAtStartScreen(german);
  closeWindow();
  std::vector<json> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = notifications().shown()).size() == 1; }));
  // It says how to get the window back where no tray shows the app.
  EXPECT_NE(shown[0]["body"].get<std::string>().find("klicken Sie auf diese Mitteilung"),
            std::string::npos)
      << shown[0].dump();
  ASSERT_FALSE(windowVisible());

  notifications().invokeAction(shown[0]["id"].get<std::uint32_t>());
  EXPECT_TRUE(waitFor([&] { return windowVisible(); }));
  EXPECT_TRUE(appRunning());
}

TEST_F(Presence, StartAtLoginWritesAnEntryThatStartsTheAppWithoutItsWindow) {
  startAtStartScreen();
  const auto choose = [&] { return probe().call({{"cmd", "action"}, {"name", "start-at-login"}}); };
  ASSERT_FALSE(std::filesystem::exists(autostartFile()));
  json chosen = choose();
  EXPECT_EQ(chosen.value("checked", false), true) << chosen.dump();
  ASSERT_TRUE(std::filesystem::exists(autostartFile()));

  std::string complaints;
  EXPECT_EQ(runCommand({"desktop-file-validate", autostartFile().string()}, appEnvironment({}), 30s,
                       &complaints),
            0)
      << complaints;
  std::ifstream in(autostartFile());
  std::string line;
  std::vector<std::string> command;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) != 0) continue;
    // The build's path has no characters that need quotes: words split at spaces.
    std::istringstream words(line.substr(5));
    for (std::string word; words >> word;) command.push_back(word);
  }
  ASSERT_EQ(command.size(), 2u) << line;
  EXPECT_EQ(std::filesystem::canonical(command[0]), std::filesystem::canonical(paths::app()));
  EXPECT_EQ(command[1], "--background");

  // The next login: the entry's command runs, the app runs with no window.
  ASSERT_TRUE(quitApp());
  AppOptions login;
  login.command = command;
  startApp(login);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitFor([&] {
    return probe().call({{"cmd", "window"}}).contains("visible");
  })) << "the window is made, hidden";
  EXPECT_FALSE(windowVisible());
  EXPECT_TRUE(appRunning());

  // The entry's command again while the app runs: still no window. Starting the app
  // from the launcher shows it.
  Process again(
      Process::Options{command, appEnvironment({}), artefacts() / "again.log", false, -1});
  ASSERT_TRUE(again.wait(15s));
  EXPECT_FALSE(windowVisible());
  Process launcher(
      Process::Options{{paths::app()}, appEnvironment({}), artefacts() / "launch.log", false, -1});
  ASSERT_TRUE(launcher.wait(15s));
  EXPECT_TRUE(waitFor([&] { return windowVisible(); }));

  // The mark reads the entry: it is still there from the last run, and unticking
  // removes it.
  chosen = choose();
  EXPECT_EQ(chosen.value("checked", true), false) << chosen.dump();
  EXPECT_FALSE(std::filesystem::exists(autostartFile()));
}

TEST_F(Presence, TheCameraInUseShowsAnIndicatorWhoseClickStopsIt) {
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(probe().mockCapture());
  EXPECT_FALSE(ui::visible(probe().tree(), "capture-indicator"));

  probe().eval(R"(window.demoLog.length = 0;
navigator.mediaDevices.getUserMedia({video: true}).then((stream) => {
  window.heldStream = stream;
  stream.getVideoTracks()[0].addEventListener("ended", () => window.demoLog.push("track ended"));
  window.demoLog.push("capturing");
}, (e) => window.demoLog.push("denied " + e.name)); true)");
  ASSERT_TRUE(waitFor([&] { return probe().eval("window.demoLog.includes('capturing')") == true; }))
      << probe().eval("window.demoLog").dump();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "capture-indicator"); }))
      << describeLastTree();
  screenshot("camera-in-use");

  ASSERT_TRUE(clickWidget("capture-indicator") || probe().activate("capture-indicator"));
  EXPECT_TRUE(waitFor([&] {
    return probe().eval("window.heldStream.getVideoTracks()[0].readyState === 'ended'") == true;
  })) << probe().eval("window.demoLog").dump();
  EXPECT_TRUE(waitForTree([](const json& tree) { return !ui::visible(tree, "capture-indicator"); }))
      << describeLastTree();
  EXPECT_TRUE(showsSignedInWorkspace());
}

}  // namespace
}  // namespace holmvik::e2e
