/*
 * Checks the dialogs a page can raise (alert, confirm, text input and file choice) and its
 * requests for camera, microphone and screen. The view plays the page and asks, the fake panels
 * hold each dialog until the test answers it as the user, and pump() runs the dispatcher in
 * between so that each side sees the other's step. Long texts are cut before they reach a panel,
 * and a run of panels close in time gives the user a way to silence the page. That silence and the
 * running count last until the next main-frame commit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HolmvikMac/PanelStreak.h"
#include "MacCore/PageTextLimits.h"
#include "WebControllerTest.h"

namespace holmvik {
namespace {

TEST_F(WebControllerTest, PanelsCarryTheCompanyNameAndPassTheAnswerBack) {
  auto& panels = platform.panels();
  // The alert comes from a foreign sub-frame, yet its panel is titled with the company name like
  // any other.
  const platform::FrameInfo foreignFrame{false, "https://example.org/"};

  const auto alert = view().alert("x", foreignFrame);
  pump();
  ASSERT_NE(panels.front(), nullptr);
  EXPECT_EQ(panels.front()->messageText, "Acme Ltd");
  EXPECT_EQ(panels.front()->informativeText, "x");
  EXPECT_FALSE(alert.answered()) << "the page waits until the panel closes";
  ASSERT_TRUE(panels.answerAlert());
  pump();
  EXPECT_EQ(alert.count(), 1u);

  const auto confirm = view().confirm("Delete?");
  pump();
  ASSERT_TRUE(panels.answerConfirm(false));
  pump();
  EXPECT_EQ(confirm.all(), std::vector<bool>{false});

  const auto prompt = view().textInput("Name?", std::nullopt);
  // Both prompts are left open together, and answerPrompt() serves the oldest first: the empty
  // string goes to the first and nullopt to the second. An empty entry must reach the page as ""
  // and a cancelled one as nullopt.
  const auto prefilled = view().textInput("Name?", "abc");
  pump();
  ASSERT_EQ(panels.pending.size(), 2u);
  EXPECT_EQ(panels.pending[0].defaultText, "");
  EXPECT_EQ(panels.pending[1].defaultText, "abc");
  ASSERT_TRUE(panels.answerPrompt(std::string()));
  ASSERT_TRUE(panels.answerPrompt(std::nullopt));
  pump();
  EXPECT_EQ(prompt.value(), std::optional<std::string>(""));
  EXPECT_EQ(prefilled.value(), std::nullopt);

  const auto files = view().openPanel(platform::OpenPanelParameters{true, true});
  pump();
  ASSERT_NE(panels.front(), nullptr);
  EXPECT_TRUE(panels.front()->allowsMultipleSelection);
  EXPECT_TRUE(panels.front()->canChooseDirectories);
  ASSERT_TRUE(panels.answerOpenPanel(std::vector<std::string>{"/home/u/a.png", "/home/u/b.png"}));
  pump();
  EXPECT_EQ(files.value(), (std::vector<std::string>{"/home/u/a.png", "/home/u/b.png"}));
}

// A page's huge texts reach a panel cut, on a whole character; the answers are the
// user's as ever. Texts within the limits pass whole.
TEST_F(WebControllerTest, PanelsShowAPagesHugeTextsCut) {
  auto& panels = platform.panels();
  // Three emoji joined by two U+200D marks make five code points and 18 bytes in UTF-8, but one
  // visible character. A cut counted in bytes or code points would be too short or split the
  // family.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  std::string huge;
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit + 5; ++i) huge += family;
  std::string fits;
  // An "e" with a combining accent is one character of two code points. This text is exactly at
  // the limit, so it must pass uncut.
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit; ++i) fits += "e\u0301";
  std::string cut;
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit; ++i) cut += family;

  view().alert(huge);
  const auto confirm = view().confirm(fits);
  const auto prompt = view().textInput(huge, huge);
  pump();
  ASSERT_EQ(panels.pending.size(), 3u);
  EXPECT_EQ(panels.pending[0].informativeText, cut + "\u2026");
  EXPECT_EQ(panels.pending[1].informativeText, fits);
  EXPECT_EQ(panels.pending[2].informativeText, cut + "\u2026");
  // The field's text goes back to the page as the answer, so an ellipsis here would become part of
  // what the user submits.
  EXPECT_EQ(panels.pending[2].defaultText, cut) << "the field holds no mark of its own";
  ASSERT_TRUE(panels.answerAlert());
  ASSERT_TRUE(panels.answerConfirm(true));
  ASSERT_TRUE(panels.answerPrompt(std::string("typed")));
  pump();
  EXPECT_EQ(confirm.all(), std::vector<bool>{true});
  EXPECT_EQ(prompt.value(), std::optional<std::string>("typed"));
}

// An alert() in a loop: from the third panel in a row the user is offered to stop
// the page's panels. Ticked, the page gets the cancelled answers at once, until
// its next page. Panels further apart than the gap start a new row.
TEST_F(WebControllerTest, APageShowingPanelAfterPanelCanBeStoppedUntilItsNextPage) {
  auto& panels = platform.panels();
  const auto offered = [&] { return panels.front() ? panels.front()->checkbox : std::nullopt; };
  // Three rounds, because the third panel of a row is the first to offer the checkbox. The clock
  // moves by exactly the gap after each answer, which is already enough to start a new row. The
  // last step also makes the alert "1" below the first of its row.
  for (int i = 0; i < 3; ++i) {
    view().alert("now and then");
    pump();
    ASSERT_NE(panels.front(), nullptr);
    EXPECT_EQ(offered(), std::nullopt) << i;
    ASSERT_TRUE(panels.answerAlert());
    pump();
    platform.dispatcher().advance(PanelStreak::gap);
  }

  view().alert("1");
  pump();
  EXPECT_EQ(offered(), std::nullopt);
  ASSERT_TRUE(panels.answerAlert());
  pump();
  // Alert, confirm and text input share one count, and the clock does not move between them. So
  // "3" is the third panel in a row although it is the first prompt.
  view().confirm("2");
  pump();
  EXPECT_EQ(offered(), std::nullopt);
  ASSERT_TRUE(panels.answerConfirm(true));
  pump();
  const auto third = view().textInput("3", "x");
  pump();
  EXPECT_EQ(offered(), std::optional<std::string>("Don't let this page show more dialogs"));
  // Not ticked: the answer is the user's, and the next panel still shows.
  ASSERT_TRUE(panels.answerPrompt(std::string("y")));
  pump();
  EXPECT_EQ(third.value(), std::optional<std::string>("y"));
  view().alert("4");
  pump();
  ASSERT_TRUE(offered());
  // The argument ticks the checkbox. The alert itself is still answered, and the silence begins
  // with the next panel.
  ASSERT_TRUE(panels.answerAlert(true));
  pump();

  const auto alert = view().alert("5");
  const auto confirm = view().confirm("6");
  const auto prompt = view().textInput("7", "d");
  pump();
  EXPECT_TRUE(panels.pending.empty());
  EXPECT_EQ(alert.count(), 1u);
  // The cancelled answers are those of a user pressing Cancel: false for a confirm and nullopt for
  // a prompt. An alert has no value, so only its single completion can be checked.
  EXPECT_EQ(confirm.all(), std::vector<bool>{false});
  EXPECT_EQ(prompt.all(), std::vector<std::optional<std::string>>{std::nullopt});

  // The next page shows its panels again, counted afresh.
  view().commitMainFrame();
  view().alert("8");
  pump();
  ASSERT_NE(panels.front(), nullptr);
  // The clock has not moved since "1", so it is the new page that cleared the count, not the gap.
  EXPECT_EQ(offered(), std::nullopt);
}

TEST_F(WebControllerTest, CameraAndMicrophoneOnlyForTheWorkspaceOrigin) {
  using platform::MediaCaptureType;
  // Scheme, host and port must all match the workspace. Hosts compare without regard to case, and
  // port 0 and port 443 both pass for https. The same host over http is denied.
  const struct {
    platform::SecurityOrigin origin;
    MediaCaptureType type;
    PermissionDecision expected;
  } cases[] = {
      {{"https", "acme.holmvik.com", 0},
       MediaCaptureType::cameraAndMicrophone,
       PermissionDecision::grant},
      {{"https", "ACME.holmvik.com", 443}, MediaCaptureType::camera, PermissionDecision::grant},
      {{"https", "acme.holmvik.com", 0}, MediaCaptureType::microphone, PermissionDecision::grant},
      // The screen goes by the camera's rule.
      {{"https", "acme.holmvik.com", 0}, MediaCaptureType::screen, PermissionDecision::grant},
      {{"http", "acme.holmvik.com", 0},
       MediaCaptureType::cameraAndMicrophone,
       PermissionDecision::deny},
      {{"https", "meet.example.org", 0}, MediaCaptureType::camera, PermissionDecision::deny},
      {{"https", "meet.example.org", 0}, MediaCaptureType::screen, PermissionDecision::deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.scheme + "://" + c.origin.host + " " +
                 std::to_string(static_cast<int>(c.type)));
    const auto answer = view().requestMediaCapture(c.origin, {}, c.type);
    pump();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), c.expected);
  }
}

}  // namespace
}  // namespace holmvik
