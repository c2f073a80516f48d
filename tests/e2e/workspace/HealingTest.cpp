// The workspace heals itself: the failure page is reloaded once when GLib's
// network monitor reports the network back (here NetworkManager's connectivity
// on a private system bus) or logind reports the wake from a suspend, and
// never a page that shows fine.

#include <memory>
#include <string>

#include "E2eTest.h"
#include "FakeSystemBus.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;
using Connectivity = FakeSystemBus::Connectivity;

class Healing : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    system_ = std::make_unique<FakeSystemBus>(desktop().environment(), home().runtime(),
                                              artefacts() / "system-bus.log");
  }
  void TearDown() override {
    E2eTest::TearDown();
    system_.reset();
  }

  AppOptions onSystemBus() {
    AppOptions options;
    options.extraEnv["DBUS_SYSTEM_BUS_ADDRESS"] = system_->address();
    return options;
  }
  json healing() { return probe().state().value("healing", json::object()); }
  int events() { return healing().value("events", -1); }
  int reloads() { return healing().value("reloads", -1); }
  // Sends one event and waits until the web view has weighed it.
  bool send(const std::function<void()>& event) {
    const int before = events();
    event();
    return waitFor([&] { return events() > before; });
  }
  // The failure page shows in full, nothing loading.
  bool failureShown() {
    return healing().value("failureShown", false) &&
           probe().eval("document.getElementById('load-failure') !== null") == true;
  }
  // Loaded past the failure page: the workspace, or the start screen when the
  // restarted service asks for a new sign-in.
  bool pastTheFailurePage() {
    if (probe().state().value("screen", "") == "start") return true;
    return probe().eval(
               "document.getElementById('load-failure') === null && "
               "document.readyState === 'complete'") == true;
  }

  std::unique_ptr<FakeSystemBus> system_;
};

TEST_F(Healing, TheFailurePageReloadsOnceWhenTheNetworkOrTheComputerIsBackAndAFinePageNever) {
  startAndSignIn(onSystemBus());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(showsSignedInWorkspace());

  // A page that shows fine stays as the user has it, whatever the system says.
  ASSERT_EQ(probe().eval("window.userWasHere = 'typing'; true"), true);
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::none); }))
      << probe().state().dump();
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::full); }));
  ASSERT_TRUE(send([&] { system_->prepareForSleep(true); }));
  ASSERT_TRUE(send([&] { system_->prepareForSleep(false); }));
  EXPECT_EQ(probe().eval("window.userWasHere ?? null"), "typing");
  EXPECT_EQ(reloads(), 0);

  // The server goes away and the network with it: a reload shows the failure page.
  stopService();
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::none); }));
  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "reload"}}).value("ok", false), true);
  ASSERT_TRUE(waitFor([&] { return failureShown(); }, 30s)) << probe().state().dump();
  EXPECT_EQ(reloads(), 0);  // nothing retries while nothing is back
  screenshot("failure-page");

  // The network is back, the server not yet: one reload, and the failure page again.
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::full); }));
  EXPECT_EQ(reloads(), 1);
  ASSERT_TRUE(waitFor([&] { return failureShown(); }, 30s));
  // More changes of a network that stayed: no second reload, no loop.
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::limited); }));
  ASSERT_TRUE(send([&] { system_->setConnectivity(Connectivity::full); }));
  EXPECT_EQ(reloads(), 1);
  EXPECT_TRUE(failureShown());

  // A suspend, the server back meanwhile, the wake: one reload, past the failure page.
  ASSERT_TRUE(send([&] { system_->prepareForSleep(true); }));
  startService();
  // Only the healing reloads the page now (the restarted service may then ask
  // for a new sign-in, and the start screen replaces the page).
  system_->prepareForSleep(false);
  EXPECT_TRUE(waitFor([&] { return pastTheFailurePage(); }, 30s)) << probe().state().dump();
  screenshot("healed");
}

}  // namespace
}  // namespace holmvik::e2e
