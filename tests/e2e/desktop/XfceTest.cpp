// The app on an Xfce desktop, with Debian's own Xfce components in the session:
// xfce4-notifyd, which takes no click on a bubble and draws the notification's
// actions as buttons instead, and xfce4-panel, whose tray is the session's
// StatusNotifierItem host.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Debian installs the daemons of Xfce outside PATH.
std::string xfceProgram(const std::string& relative) {
  for (const char* root : {"/usr/lib/x86_64-linux-gnu/xfce4/", "/usr/lib/xfce4/"}) {
    const fs::path path = fs::path(root) / relative;
    if (fs::exists(path)) return path.string();
  }
  return {};
}

// A panel along the bottom edge holding only the tray, as xfconfd reads it from the
// home; without one the panel asks on its first start which layout to take.
constexpr const char* kPanelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=884"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

class Xfce : public E2eTest {
 protected:
  void TearDown() override {
    E2eTest::TearDown();
    for (auto* process : {&panel_, &xfconfd_, &notifyd_, &accessibilityBus_}) {
      if (*process) (*process)->stop();
    }
  }

  std::unique_ptr<Process> start(const std::string& program, std::vector<std::string> args,
                                 const std::string& log, Environment env = {}) {
    if (env.empty()) env = desktop().environment();
    args.insert(args.begin(), program);
    return std::make_unique<Process>(Process::Options{args, env, artefacts() / log, false, -1});
  }

  bool nameOwned(const std::string& name) {
    return runCommand(
               {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetNameOwner", name},
               desktop().environment(), 10s) == 0;
  }

  // xfce4-notifyd as the session's notification server, with its widgets on an
  // accessibility bus so that the test finds its buttons.
  void startNotifyd() {
    const std::string notifyd = xfceProgram("notifyd/xfce4-notifyd");
    ASSERT_FALSE(notifyd.empty()) << "xfce4-notifyd is not installed";
    useNotificationServer(NotificationServer::none);
    accessibilityBus_ =
        start("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately"}, "at-spi-bus.log");
    notifyd_ = start(notifyd, {}, "xfce4-notifyd.log");
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.freedesktop.Notifications"); }))
        << "xfce4-notifyd did not take the notification service's name";
  }

  void startPanel() {
    const std::string xfconfd = xfceProgram("xfconf/xfconfd");
    ASSERT_FALSE(xfconfd.empty()) << "xfconfd is not installed";
    const fs::path channel = home().config() / "xfce4/xfconf/xfce-perchannel-xml";
    fs::create_directories(channel);
    std::ofstream(channel / "xfce4-panel.xml") << kPanelConfig;
    xfconfd_ = start(xfconfd, {}, "xfconfd.log");
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.xfce.Xfconf"); }));
    // No window manager in this session; the panel's tray needs none.
    panel_ = start("xfce4-panel", {"--disable-wm-check"}, "xfce4-panel.log");
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.kde.StatusNotifierWatcher"); }))
        << "xfce4-panel's tray did not become the status item host";
  }

  json page(const std::string& js) { return probe().eval(js); }
  bool windowVisible() { return probe().call({{"cmd", "window"}}).value("visible", false); }

  // How many pixels of the panel's strip along the bottom are of the badge's red, and
  // how many are neither the panel's own colour nor that red (an icon).
  struct Tray {
    int red = 0;
    int drawn = 0;
    int redX = 0;  // the middle of the red pixels, on the screen
    int redY = 0;
  };
  Tray trayOn(const fs::path& shot) {
    const auto strip = Desktop::pixels(shot, 0, 868, 1280, 32);
    Tray tray;
    if (strip.empty()) return tray;
    const Desktop::Pixel background = strip.front();
    long sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < strip.size(); ++i) {
      const auto& p = strip[i];
      if (p.r > 180 && p.g < 90 && p.b < 90) {
        ++tray.red;
        sumX += static_cast<long>(i % 1280);
        sumY += static_cast<long>(i / 1280);
      } else if (p.r != background.r || p.g != background.g || p.b != background.b) {
        ++tray.drawn;
      }
    }
    if (tray.red > 0) {
      tray.redX = static_cast<int>(sumX / tray.red);
      tray.redY = 868 + static_cast<int>(sumY / tray.red);
    }
    return tray;
  }

  std::unique_ptr<Process> accessibilityBus_;
  std::unique_ptr<Process> notifyd_;
  std::unique_ptr<Process> xfconfd_;
  std::unique_ptr<Process> panel_;
};

// A German user: the bubble carries the default action as a button labelled in German,
// and pressing it with the mouse reaches the page's click listener, once.
TEST_F(Xfce, TheNotificationsButtonReachesThePagesClick) {
  startNotifyd();
  ASSERT_FALSE(HasFatalFailure());
  AppOptions german;
  german.language = "de";
  startAndSignIn(german);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(page("Notification.permission"), "granted");

  page(
      "window.clicks = 0;"
      "window.report = new Notification('Bericht', { body: 'Der Quartalsbericht ist da' });"
      "window.report.onclick = () => { window.clicks += 1; }; true");
  std::string where;
  const int found =
      runCommand({"/usr/bin/python3", "-B",
                  (paths::sourceDir() / "tests/e2e/desktop/notification_button.py").string(),
                  "notifyd", "Öffnen"},
                 desktop().environment(), 60s, &where);
  screenshot("bubble");
  ASSERT_EQ(found, 0) << where;
  int x = 0, y = 0;
  std::istringstream(where) >> x >> y;
  ASSERT_TRUE(desktop().click(x, y));
  EXPECT_TRUE(waitFor([&] { return page("window.clicks") == 1; })) << page("window.clicks");
  EXPECT_TRUE(windowVisible());
}

// While the page's notifications wait, the panel's tray shows the status icon with its
// red badge, and a click on it shows the window; once nothing waits, the plain icon
// returns.
TEST_F(Xfce, ThePanelsTrayShowsThatNotificationsWait) {
  startPanel();
  ASSERT_FALSE(HasFatalFailure());
  startAndSignIn();
  ASSERT_FALSE(HasFatalFailure());
  page("Notification.requestPermission().then(() => {}); true");
  // The window sits where the panel is drawn, with no window manager to keep it apart.
  ASSERT_TRUE(probe().call({{"cmd", "closewindow"}}).value("ok", false));
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));

  Tray tray;
  const auto look = [&](const std::string& name) {
    tray = trayOn(screenshot(name));
    return tray;
  };
  ASSERT_TRUE(waitFor([&] { return look("tray").drawn > 50; }))
      << "no icon in the tray: " << tray.drawn << " pixels drawn";
  EXPECT_EQ(tray.red, 0) << "a badge while nothing waits";

  page("window.first = new Notification('First'); true");
  page("window.second = new Notification('Second'); true");
  EXPECT_TRUE(waitFor([&] { return look("waiting").red > 20; }))
      << "no badge in the tray: " << tray.red << " red pixels";

  // A click on the badged icon brings the window back.
  ASSERT_TRUE(desktop().click(tray.redX, tray.redY));
  ASSERT_TRUE(waitFor([&] { return windowVisible(); })) << "the tray's click showed no window";
  screenshot("after-click");
  // The page takes its notifications back: nothing waits, and the plain icon returns.
  page("window.first.close(); window.second.close(); true");
  EXPECT_TRUE(waitFor([&] {
    const Tray calm = look("calm");
    return calm.red == 0 && calm.drawn > 50;
  })) << tray.red
      << " red pixels after the page closed them";
}

}  // namespace
}  // namespace holmvik::e2e
