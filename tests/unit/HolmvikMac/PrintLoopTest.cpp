#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/PanelStreak.h"
#include "HolmvikMac/WebController.h"

// A page calling print() in a loop: its print dialogs count with its other
// panels, so from the third in a row the user is offered to stop them, in a
// panel of its own before the dialog. A page that prints now and then just
// gets the dialog.

namespace holmvik {
namespace {

class PrintLoopTest : public testing::Test {
 protected:
  fake::FakeWebView& view() { return *platform.lastWebView(); }
  void pump() { platform.dispatcher().runUntilIdle(); }
  const fake::FakePanels::Pending* panel() { return platform.panels().front(); }
  // The page prints; the dialog, if it shows, is closed by the user at once.
  std::optional<bool> printAndClose() {
    const auto shown = view().print();
    pump();
    if (shown.all().size() != 1) return std::nullopt;
    // Read before the dialog closes, which may answer again.
    const bool printed = shown.all().front();
    if (printed) view().printClosed();
    return printed;
  }

  fake::FakePlatform platform;
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  std::shared_ptr<WebController> controller = WebController::make(
      platform, Company{"Acme Ltd", "acme.holmvik.com"},
      Wording(platform.workspace().preferredLanguages()), AppBuild{"1.2", "34"}, notifier, [] {},
      [] {});
};

TEST_F(PrintLoopTest, APrintLoopIsOfferedToStopFromTheThirdDialogInARow) {
  auto& panels = platform.panels();
  // Now and then: the dialog every time, nothing asked.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(printAndClose(), true) << i;
    EXPECT_EQ(panel(), nullptr) << i;
    platform.dispatcher().advance(PanelStreak::gap);
  }

  // In a row: the third asks first.
  EXPECT_EQ(printAndClose(), true);
  EXPECT_EQ(printAndClose(), true);
  const auto third = view().print();
  pump();
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->informativeText, "This page wants to print.");
  EXPECT_EQ(panel()->messageText, "Acme Ltd");
  EXPECT_EQ(panel()->checkbox, std::optional<std::string>("Don't let this page show more dialogs"));
  // The page is not held meanwhile: its next print() adds no second offer.
  const auto meanwhile = view().print();
  pump();
  EXPECT_EQ(meanwhile.all(), std::vector<bool>{false});
  EXPECT_EQ(panels.pending.size(), 1u);
  // OK, not ticked: the user's dialog shows.
  ASSERT_TRUE(panels.answerConfirm(true));
  pump();
  EXPECT_EQ(third.all(), std::vector<bool>{true});
  view().printClosed();

  // Cancel: no dialog; then ticked: stopped, also for alerts, until the next page.
  const auto fourth = view().print();
  pump();
  ASSERT_TRUE(panels.answerConfirm(false));
  pump();
  EXPECT_EQ(fourth.all(), std::vector<bool>{false});
  const auto fifth = view().print();
  pump();
  ASSERT_TRUE(panels.answerConfirm(true, /*tick=*/true));
  pump();
  EXPECT_EQ(fifth.all(), std::vector<bool>{false});
  EXPECT_EQ(printAndClose(), false);
  const auto alert = view().alert("and now?");
  pump();
  EXPECT_EQ(alert.count(), 1u);
  EXPECT_TRUE(panels.pending.empty());

  view().commitMainFrame();
  platform.dispatcher().advance(PanelStreak::gap);
  EXPECT_EQ(printAndClose(), true);
  EXPECT_EQ(panel(), nullptr);
}

// Alerts and print dialogs make one row: a page cannot dodge the offer by
// taking turns.
TEST_F(PrintLoopTest, PrintDialogsAndAlertsMakeOneRow) {
  auto& panels = platform.panels();
  view().alert("1");
  pump();
  ASSERT_TRUE(panels.answerAlert());
  pump();
  EXPECT_EQ(printAndClose(), true);
  view().alert("3");
  pump();
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->checkbox.has_value());
}

}  // namespace
}  // namespace holmvik
