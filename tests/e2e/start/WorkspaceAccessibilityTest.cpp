// The signed-in workspace through the accessibility tree: a python3-pyatspi driver
// finds the page's own button and link inside the app's window by role and name, as
// a screen reader does, and operates them. The web engine hands its tree to GTK
// through a socket that GTK has had since 4.14; with an older GTK the page has no
// nodes at all, so the test is skipped there (the README says so).

#include <fstream>

#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

class WorkspaceAccessibility : public E2eTest {
 protected:
  void TearDown() override {
    E2eTest::TearDown();
    if (bus_) bus_->stop();
  }

  void startAccessibilityBus() {
    bus_ = std::make_unique<Process>(
        Process::Options{{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                         desktop().environment(),
                         artefacts() / "at-spi-bus.log",
                         false,
                         -1});
  }

  // One step of the driver; its output goes to the artefacts.
  void drive(const std::string& step) {
    const json names{
        {"step", step}, {"notify", "Notify"}, {"team", "Team"}, {"teamHeading", "Team"}};
    std::string output;
    const int code =
        runCommand({"/usr/bin/python3", "-B",
                    (paths::sourceDir() / "tests/e2e/a11y/workspace.py").string(), names.dump()},
                   desktop().environment(), 120s, &output);
    std::ofstream(artefacts() / ("a11y-workspace-" + step + ".log")) << output;
    ASSERT_EQ(code, 0) << output;
  }

 private:
  std::unique_ptr<Process> bus_;
};

TEST_F(WorkspaceAccessibility, AScreenReaderOperatesThePage) {
#ifndef HOLMVIK_E2E_WEB_ACCESSIBLE
  GTEST_SKIP() << "this GTK is older than 4.14: the web view cannot hand the page's "
                  "accessibility tree to GTK";
#endif
  startAccessibilityBus();
  startService();
  AppOptions options;
  options.extraEnv["GTK_A11Y"] = "atspi";
  startAndSignIn(options, /*keys=*/false);

  // The page's button: its notification reaches the desktop's server.
  ASSERT_NO_FATAL_FAILURE(drive("notify"));
  EXPECT_TRUE(waitFor([&] {
    for (const auto& call : notifications().shown()) {
      if (call.value("body", "") == "Your report is ready.") return true;
    }
    return false;
  })) << json(notifications().calls()).dump();

  // The page's link: the workspace goes to the team page.
  ASSERT_NO_FATAL_FAILURE(drive("team"));
  EXPECT_TRUE(waitFor([&] { return probe().eval("location.pathname") == "/team"; }));
}

}  // namespace
}  // namespace holmvik::e2e
