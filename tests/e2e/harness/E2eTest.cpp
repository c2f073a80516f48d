#include "E2eTest.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "Paths.h"

namespace holmvik::e2e {
namespace {

// Keeps a path with spaces together as one argument of the entry's command line. Nothing inside is
// escaped, so the argument must not contain a double quote itself.
std::string quoted(const std::string& arg) {
  return "\"" + arg + "\"";
}

}  // namespace

void E2eTest::SetUp() {
  artefacts_ = testArtefacts();
  // Leftovers of an earlier run go first, so that a log or screenshot found here afterwards
  // belongs to this run.
  std::filesystem::remove_all(artefacts_);
  std::filesystem::create_directories(artefacts_);

  // The session has to exist before the rest of SetUp: the bus address, the home folder and the
  // desktop used below all come from it.
  session_ = std::make_unique<Session>(artefacts_);
  notifications_ = std::make_unique<FakeNotifications>(session_->busAddress(),
                                                       artefacts_ / "notifications.jsonl");

  // The stand-in default browser for web links (and so for the sign-in page).
  setBrowserPlan({});
  // The paths are quoted but %u is not: it is the desktop entry's field code, which the launcher
  // replaces with the link to open.
  session_->desktop().writeEntry("holmvik-e2e-browser.desktop", "Stand-in browser",
                                 quoted(paths::standinBrowser()) + " --plan " +
                                     quoted((session_->home().root() / "browser-plan").string()) +
                                     " --log " + quoted((artefacts_ / "browser.log").string()) +
                                     " %u",
                                 {"x-scheme-handler/http", "x-scheme-handler/https"});
  session_->desktop().setDefault("x-scheme-handler/https", "holmvik-e2e-browser.desktop");
  session_->desktop().setDefault("x-scheme-handler/http", "holmvik-e2e-browser.desktop");
  session_->desktop().installAppEntry(paths::app(), artefacts_ / "desktop-entry.log");
  // The release the app is told it runs on, unless a test says another: one
  // whose web engine is kept up to date, so that no test but the one about it
  // meets the message of a release without security updates.
  std::ofstream(session_->home().root() / "os-release")
      << "PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\nVERSION_ID=\"13\"\nID=debian\n";
}

// The app quits first, while the service and the buses it talks to are still up. The session goes
// last because the other objects use its bus and its home. Resetting an empty pointer does
// nothing, so this also works for a test that never started the service or the app.
void E2eTest::TearDown() {
  if (app_) quitApp();
  probe_.reset();
  app_.reset();
  service_.reset();
  notifications_.reset();
  session_.reset();
}

// The returned reference is valid until the next startService() or stopService().
LocalService& E2eTest::startService(const std::vector<std::string>& extraArgs) {
  // The old service must be gone before the new one is built, since the new one is given the same
  // port.
  service_.reset();
  service_ = std::make_unique<LocalService>(session_->home().environment(),
                                            session_->home().root() / "service",
                                            artefacts_ / "service.log", servicePort_, extraArgs);
  // servicePort_ is 0 on the first call. If the service then reports 40123, for example, the next
  // call passes 40123, so an app already running with that port in its environment can reach the
  // restarted service.
  servicePort_ = service_->port();
  serviceCa_ = service_->ca();
  // The stand-in browser reads the CA from its plan.
  std::ofstream(session_->home().root() / "browser-ca") << serviceCa_.string();
  return *service_;
}

// The port and CA stay recorded, so the app can still be started against a stopped service, and a
// later startService() returns to the same port.
void E2eTest::stopService() {
  if (service_) service_->stop();
  service_.reset();
}

// Builds on the desktop's environment, so the app shares the test's display and folders. A
// language in the table gets its full locale: "de" gives LANGUAGE=de and LANG=de_DE.UTF-8. Another
// one, such as "it", is used unchanged for both.
Environment E2eTest::appEnvironment(const AppOptions& options) const {
  Environment env = session_->desktop().environment();
  static const std::map<std::string, std::string> locales{
      {"en", "en_US.UTF-8"}, {"de", "de_DE.UTF-8"}, {"fr", "fr_FR.UTF-8"}, {"ar", "ar_EG.UTF-8"}};
  const auto locale = locales.find(options.language);
  env["LANGUAGE"] = options.language;
  env["LANG"] = locale == locales.end() ? options.language : locale->second;
  env["GTK_A11Y"] = "none";
  env["NO_AT_BRIDGE"] = "1";
  // Settings live only in the app's memory, so nothing is carried over to the next start through
  // GSettings.
  env["GSETTINGS_BACKEND"] = "memory";
  // GTK's GL renderer compiles its shaders in software on Xvfb, which holds the first
  // frame back by seconds; the cairo renderer draws the same widgets at once.
  env["GSK_RENDERER"] = "cairo";
  env["HOLMVIK_DEMO_PORT"] = std::to_string(servicePort_);
  env["HOLMVIK_DEMO_CA"] = serviceCa_.string();
  env["HOLMVIK_TEST_PROBE"] = (session_->home().runtime() / "probe.sock").string();
  env["HOLMVIK_TEST_OS_RELEASE"] = (session_->home().root() / "os-release").string();
  // Applied last, so that a test can override each value set above.
  for (const auto& [k, v] : options.extraEnv) env[k] = v;
  return env;
}

const std::string& E2eTest::busAddress() const {
  return session_->busAddress();
}

const std::filesystem::path& E2eTest::busServicesFolder() const {
  return session_->busServicesFolder();
}

// A failed ASSERT only returns from this method; the calling test goes on unless it checks for the
// failure. An app that still runs is quit first, and each start has its own log: app-1.log, then
// app-2.log.
void E2eTest::startApp(const AppOptions& options) {
  ASSERT_NE(servicePort_, 0) << "start the service before the app";
  if (app_) quitApp();
  ++appRuns_;
  const auto socket = session_->home().runtime() / "probe.sock";
  // A socket file left by the previous run would be found before the new app has made its own.
  std::filesystem::remove(socket);
  app_ = std::make_unique<Process>(Process::Options{
      options.command.empty() ? std::vector<std::string>{paths::app()} : options.command,
      appEnvironment(options), artefacts_ / ("app-" + std::to_string(appRuns_) + ".log"), false,
      -1});
  probe_ = std::make_unique<Probe>(socket);
  ASSERT_TRUE(probe_->connect(30s)) << "the app's probe did not come up; see "
                                    << (artefacts_ / ("app-" + std::to_string(appRuns_) + ".log"));
}

// Returns true when there is no app to quit. Afterwards the probe is gone too, so probe() must not
// be used until the next startApp().
bool E2eTest::quitApp() {
  if (!app_) return true;
  if (probe_) probe_->quit();
  // Taken before stop(), so an app that had to be stopped by force does not count as having ended
  // by itself.
  const bool ended = app_->wait(10s);
  app_->stop();
  app_.reset();
  probe_.reset();
  return ended;
}

// The old server is destroyed first to free the bus name for its successor. References from
// notifications() end here, and after `none` that accessor has nothing to return.
void E2eTest::useNotificationServer(NotificationServer server) {
  notifications_.reset();
  if (server == NotificationServer::none) return;
  notifications_ = std::make_unique<FakeNotifications>(session_->busAddress(),
                                                       artefacts_ / "notifications.jsonl",
                                                       server == NotificationServer::recording);
}

// Rewrites the whole plan. Its ca-file names browser-ca, a file that in turn holds the path of the
// CA and is written by startService(), so the plan can be written before a service has run.
void E2eTest::setBrowserPlan(const BrowserPlan& plan) {
  std::ofstream(session_->home().root() / "browser-plan", std::ios::trunc)
      << "action=" << plan.action << "\nemail=" << plan.email
      << "\nca-file=" << (session_->home().root() / "browser-ca").string() << "\n";
}

// Gives an empty string when the browser has not written a log yet.
std::string E2eTest::browserLog() const {
  std::ifstream in(artefacts_ / "browser.log");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::filesystem::path E2eTest::screenshot(const std::string& name) {
  auto file = artefacts_ / (name + ".png");
  // Let the last frame reach the screen: the probe sees widgets before they are painted.
  std::this_thread::sleep_for(300ms);
  // EXPECT rather than ASSERT: a failed screenshot fails the test but lets it continue, and the
  // path is returned either way.
  EXPECT_TRUE(session_->desktop().screenshot(file)) << "screenshot " << name;
  return file;
}

// Describes the stored tree without asking the probe again, so a failure message shows what the
// last waitForTree() attempt saw.
std::string E2eTest::describeLastTree() const {
  std::ostringstream out;
  const auto window = ui::mainWindow(lastTree_);
  out << "window \"" << (window.is_null() ? "" : window.value("title", "")) << "\":";
  for (const auto& t : ui::texts(lastTree_)) out << " [" << t << "]";
  return out.str();
}

// The script is evaluated only once the screen is "web". When the account element is absent it
// yields null, which compares unequal, so polling simply continues.
bool E2eTest::showsSignedInWorkspace() {
  return probe_->state().value("screen", "") == "web" &&
         probe_->eval("document.getElementById('account')?.textContent ?? null") ==
             "Signed in as ada@acme.example";
}

void E2eTest::signInFromStartScreen(bool keys) {
  ASSERT_TRUE(waitForTree([](const nlohmann::json& tree) {
    return ui::visible(tree, "email") || ui::visible(tree, "signin");
  })) << describeLastTree();
  // When the sign-in button is already visible, the e-mail step is skipped.
  if (!ui::visible(lastTree(), "signin")) {
    if (keys) {
      ASSERT_TRUE(focusApp());
      // Selects what the field holds, so that the typed address replaces it. Nothing clicks the
      // field first: this relies on the app having put the focus there.
      ASSERT_TRUE(desktop().key("ctrl+a"));
      ASSERT_TRUE(desktop().type("ada@acme.example"));
      ASSERT_TRUE(desktop().key("Return"));
    } else {
      ASSERT_TRUE(probe_->setText("email", "ada@acme.example"));
      ASSERT_TRUE(probe_->activate("continue"));
    }
  }
  // Visible is not enough: a click on a button that is still insensitive would have no effect.
  ASSERT_TRUE(waitForTree([](const nlohmann::json& tree) {
    const auto button = ui::node(tree, "signin");
    return button && button->value("visible", false) && button->value("sensitive", false);
  })) << describeLastTree();
  // Written before the click that leads to the browser's start, and it replaces a plan the test
  // set earlier.
  setBrowserPlan({"signin", "ada@acme.example"});
  ASSERT_TRUE(keys ? clickWidget("signin") : probe_->activate("signin"));
  ASSERT_TRUE(waitFor([&] { return showsSignedInWorkspace(); }, 30s))
      << probe_->state().dump() << "\nbrowser: " << browserLog();
}

void E2eTest::startAndSignIn(const AppOptions& options, bool keys) {
  startService();
  startApp(options);
  signInFromStartScreen(keys);
}

bool E2eTest::focusApp() {
  if (!app_) return false;
  unsigned long window = 0;
  // The window can appear some time after the process starts, so it is polled for; the lambda
  // stores the id it finds in `window`.
  waitFor([&] { return (window = session_->desktop().windowOf(app_->pid())) != 0; }, 10s);
  return session_->desktop().focus(window);
}

bool E2eTest::appWindowOrigin(int& x, int& y) {
  if (!app_) return false;
  const unsigned long window = session_->desktop().windowOf(app_->pid());
  return window != 0 && session_->desktop().position(window, x, y);
}

// Widget coordinates are relative to the window, so the window's origin is added. With the window
// at (100, 50) and a widget at (20, 30) sized 81 by 40, the click lands at (160, 100). Returns
// false when the widget or the window is not found.
bool E2eTest::clickWidget(const std::string& id) {
  const auto node = ui::node(probe_->tree(), id);
  int x = 0, y = 0;
  if (!node || !appWindowOrigin(x, y)) return false;
  return session_->desktop().click(x + node->value("x", 0) + node->value("width", 0) / 2,
                                   y + node->value("y", 0) + node->value("height", 0) / 2);
}

// appEnvironment() sets GTK_A11Y to "none", so an app meant to use this bus needs another value
// through AppOptions::extraEnv.
std::unique_ptr<Process> E2eTest::accessibilityBus() {
  return std::make_unique<Process>(
      Process::Options{{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                       desktop().environment(),
                       artefacts_ / "at-spi-bus.log",
                       false,
                       -1});
}

}  // namespace holmvik::e2e
