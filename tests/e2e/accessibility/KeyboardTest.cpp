// The app with the keyboard alone, as a user without a mouse (or with a screen
// reader) goes through it: keys pressed with xdotool into the window, the focus read
// back through the test probe. X11 only (xdotool).

#include <chrono>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

// The type, and the name where it has one, of the widget that holds the keyboard
// focus in the first window of the tree that has it; empty when none.
std::string focusedWidget(const json& node) {
  if (node.value("focus", false)) {
    const std::string id = node.value("id", "");
    return node.value("type", "") + (id.empty() ? "" : "#" + id);
  }
  for (const auto& child : node.value("children", json::array())) {
    if (auto found = focusedWidget(child); !found.empty()) return found;
  }
  return {};
}

class Keyboard : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (VirtualDisplay::waylandRequested()) GTEST_SKIP() << "the keys are sent with xdotool (X11)";
  }

  std::string focus() {
    return focusedWidget(ui::mainWindow(probe().tree()).value("root", json()));
  }

  // Presses `key` until the focus is on a widget whose description holds `where`, at
  // most `presses` times; the focus it ended on.
  std::string pressUntil(const std::string& key, const std::string& where, int presses) {
    std::string now;
    for (int i = 0; i < presses; ++i) {
      const std::string before = focus();
      if (!desktop().key(key)) return "xdotool failed";
      // The key has been handled once the focus moved (or, for the last press, at
      // once when the page keeps it).
      waitFor([&] { return focus() != before; }, std::chrono::seconds(3));
      now = focus();
      if (now.find(where) != std::string::npos) return now;
    }
    return now;
  }

  bool pageFocuses(const std::string& id) {
    return waitFor([&] {
      return probe().eval("document.activeElement ? document.activeElement.id : ''") == id;
    });
  }
};

// Tab leaves the page after its last link for the window's own controls, comes back
// into the page, and Enter on a page button then acts.
TEST_F(Keyboard, TabLeavesThePageAndComesBack) {
  startAndSignIn();
  ASSERT_TRUE(focusApp());
  ASSERT_EQ(probe().eval("document.getElementById('login-link').focus(); "
                         "document.activeElement.id"),
            "login-link");
  // One press past the last link reaches a control of the window.
  EXPECT_NE(pressUntil("Tab", "Button", 1).find("Button"), std::string::npos)
      << "the focus after one Tab: " << focus();
  // Further presses come back into the page, and the next one to its first control.
  EXPECT_NE(pressUntil("Tab", "PageView", 6).find("PageView"), std::string::npos)
      << "the focus: " << focus();
  ASSERT_TRUE(desktop().key("Tab"));
  EXPECT_TRUE(pageFocuses("notify")) << probe().eval("document.activeElement?.id");

  // Shift+Tab out of the page's first control goes back to the window's controls.
  EXPECT_NE(pressUntil("shift+Tab", "Button", 1).find("Button"), std::string::npos)
      << "the focus after Shift+Tab: " << focus();

  // Enter on a focused page button acts: the confirm panel comes up.
  ASSERT_NE(pressUntil("Tab", "PageView", 6).find("PageView"), std::string::npos) << focus();
  ASSERT_EQ(probe().eval("document.getElementById('confirm').focus(); document.activeElement.id"),
            "confirm");
  ASSERT_TRUE(desktop().key("Return"));
  EXPECT_TRUE(waitFor([&] { return probe().state()["modal"].is_string(); })) << probe().state();
  if (probe().state()["modal"].is_string()) probe().answerPanel("cancel");
}

}  // namespace
}  // namespace holmvik::e2e
