#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "FakeNotifications.h"
#include "LocalService.h"
#include "Probe.h"
#include "Process.h"
#include "Session.h"
#include "Wait.h"

namespace holmvik::e2e {

// What the stand-in default browser does with a sign-in page it is given.
struct BrowserPlan {
  std::string action = "signin";  // "signin", "shared_mailbox", "cancel" or "none"
  std::string email = "ada@acme.example";
};

struct AppOptions {
  std::string language = "en";  // "en", "de", "fr" or "ar": LANGUAGE and LANG
  Environment extraEnv;
  // The program and its arguments, as a desktop entry's command has them; empty: the
  // app alone.
  std::vector<std::string> command;
};

// One end-to-end test: a session of its own (fresh home, Xvfb, session bus), a
// notification server, a stand-in default browser, the app's desktop entry, and on demand the
// local service and the app (holmvik-demo) with its probe. Artefacts (logs,
// screenshots) are kept in <build>/e2e-artifacts/<Suite>.<Test>/.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the local service (again on its previous port when it ran before), with
  // extra options such as "--auto-approve".
  LocalService& startService(const std::vector<std::string>& extraArgs = {});
  void stopService();

  // Starts the app and connects its probe; fails the test when the probe does not
  // answer. Needs the service started at least once (for its port and CA).
  void startApp(const AppOptions& options = {});
  // Asks the app to quit through the probe and waits; kills it if it hangs. True when
  // it ended by itself.
  bool quitApp();
  bool appRunning() { return app_ && app_->running(); }
  int appPid() const { return app_ ? app_->pid() : -1; }

  // Starts the session's accessibility bus; the app's toolkit finds it through
  // org.a11y.Bus on the session bus. The caller stops it before the session ends.
  std::unique_ptr<Process> accessibilityBus();

  Probe& probe() { return *probe_; }
  Desktop& desktop() { return session_->desktop(); }
  const std::filesystem::path& serviceCa() const { return serviceCa_; }
  FakeNotifications& notifications() { return *notifications_; }
  // Replaces the session's notification server: the recording one, one that takes
  // the name and never answers, or none at all (the name is then free).
  enum class NotificationServer { recording, silent, none };
  void useNotificationServer(NotificationServer server);
  // DBUS_SESSION_BUS_ADDRESS of the test's session bus.
  const std::string& busAddress() const;
  // Where the session bus finds the services it may start.
  const std::filesystem::path& busServicesFolder() const;
  TestHome& home() { return session_->home(); }
  // The running service; its port stays known after it stopped.
  LocalService& service() { return *service_; }
  int servicePort() const { return servicePort_; }
  const std::filesystem::path& artefacts() const { return artefacts_; }

  void setBrowserPlan(const BrowserPlan& plan);
  // What the stand-in browser did so far, one line per step.
  std::string browserLog() const;

  // Saves a screenshot as <artefacts>/<name>.png and returns its path.
  std::filesystem::path screenshot(const std::string& name);

  // Waits until the probe's tree satisfies `predicate`; the last tree is kept in
  // lastTree() for the failure message.
  template <class Predicate>
  bool waitForTree(Predicate&& predicate, std::chrono::milliseconds timeout = 15s) {
    return waitFor(
        [&] {
          lastTree_ = probe_->tree();
          return predicate(lastTree_);
        },
        timeout);
  }
  const nlohmann::json& lastTree() const { return lastTree_; }
  // A short readable dump of the visible texts of the last tree.
  std::string describeLastTree() const;

  // The demo workspace shows ada@acme.example signed in.
  bool showsSignedInWorkspace();
  // From the app's e-mail step (or its sign-in step) through the stand-in browser
  // to the signed-in workspace. With `keys` the address is typed and the button
  // clicked as a person would (X11 only); without, through the probe (any display).
  void signInFromStartScreen(bool keys = true);
  // A first start of the service and the app, then the sign-in as above.
  void startAndSignIn(const AppOptions& options = {}, bool keys = true);

  // Focuses the app's window for synthesized input; false when it has none visible.
  bool focusApp();
  // Clicks the middle of the widget with that name, as a person would with the mouse.
  bool clickWidget(const std::string& id);
  // Where the app's window sits on the screen (it has no window manager to move it).
  bool appWindowOrigin(int& x, int& y);
  // Stops or resumes the local service process (see LocalService::suspend).
  void suspendService() { service_->suspend(); }
  void resumeService() { service_->resume(); }

  Environment appEnvironment(const AppOptions& options) const;

 private:
  std::filesystem::path artefacts_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<FakeNotifications> notifications_;
  std::unique_ptr<LocalService> service_;
  int servicePort_ = 0;
  std::filesystem::path serviceCa_;
  std::unique_ptr<Process> app_;
  std::unique_ptr<Probe> probe_;
  int appRuns_ = 0;
  nlohmann::json lastTree_;
};

}  // namespace holmvik::e2e
