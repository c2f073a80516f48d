// Everyday desktop behaviour beside the workspace itself: spelling marked in the
// user's languages, the unread count on the launcher icon, and the one-time notice
// that the app keeps running when its window is closed.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "E2eTest.h"
#include "LauncherEntryListener.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

using nlohmann::json;

constexpr const char* kNoticeTitle = "Holmvik is still running";

// A white sheet over the page with a blue square at the viewport's top left (to
// find the page on the screen) and two text fields.
constexpr const char* kSheet = R"JS(
const sheet = document.createElement('div');
sheet.style.cssText = 'position:fixed;inset:0;background:#fff;z-index:2147483647';
const field = (id, lang, top) =>
  `<textarea id="${id}" lang="${lang}" spellcheck="true" style="position:absolute;left:40px;` +
  `top:${top}px;width:900px;height:60px;padding:0;border:1px solid #888;outline:none;` +
  `resize:none;font:24px 'DejaVu Sans';color:#000;background:#fff"></textarea>`;
sheet.innerHTML = '<div style="position:absolute;left:0;top:0;width:12px;height:12px;' +
  'background:#0000ff"></div>' + field('spell-en', 'en', 60) + field('spell-de', 'de', 180);
document.body.appendChild(sheet);
true
)JS";

struct Span {
  int from = 0;  // screen x of the first and last marked pixel
  int to = 0;
};

class SpellingAndLauncher : public E2eTest {
 protected:
  void signIn(const AppOptions& options) { startAndSignIn(options); }

  // Where the page's top left sits on the screen: the blue square of the sheet.
  std::optional<std::pair<int, int>> pageOrigin(const std::filesystem::path& shot) {
    constexpr int kWidth = 1280, kHeight = 900;
    const auto pixels = Desktop::pixels(shot, 0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight && !pixels.empty(); ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto& p = pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
        if (p.b > 240 && p.r < 16 && p.g < 16) return std::make_pair(x, y);
      }
    }
    return std::nullopt;
  }

  // The horizontal extent of the spelling marks (red) in a field, in page
  // coordinates from the field's text start; none while nothing is marked.
  std::optional<Span> marks(const std::string& id, const std::string& name) {
    const auto shot = screenshot(name);
    const auto origin = pageOrigin(shot);
    if (!origin) return std::nullopt;
    const json box = probe().eval("(() => { const e = document.getElementById('" + id +
                                  "'); const r = e.getBoundingClientRect(); return {x: r.left + "
                                  "e.clientLeft, y: r.top, w: r.width, h: r.height}; })()");
    const int x = origin->first + static_cast<int>(box["x"].get<double>());
    const int y = origin->second + static_cast<int>(box["y"].get<double>());
    const int w = static_cast<int>(box["w"].get<double>());
    const int h = static_cast<int>(box["h"].get<double>());
    const auto pixels = Desktop::pixels(shot, x, y, w, h);
    std::optional<Span> span;
    for (int row = 0; row < h && !pixels.empty(); ++row) {
      for (int col = 0; col < w; ++col) {
        const auto& p = pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(col)];
        if (p.r < 150 || p.g > 90 || p.b > 90) continue;
        if (!span) span = Span{col, col};
        span->from = std::min(span->from, col);
        span->to = std::max(span->to, col);
      }
    }
    return span;
  }

  // The width of a text in the fields' font.
  int textWidth(const std::string& text) {
    return static_cast<int>(
        probe()
            .eval("(() => { const c = document.createElement('canvas').getContext('2d'); "
                  "c.font = \"24px 'DejaVu Sans'\"; return c.measureText(" +
                  json(text).dump() + ").width; })()")
            .get<double>());
  }

  // Types into a field with real key input and checks that exactly `wrong`,
  // which follows `before`, is marked.
  void expectMarked(const std::string& id, const std::string& before, const std::string& wrong,
                    const std::string& after) {
    SCOPED_TRACE(id);
    probe().eval("document.getElementById('" + id + "').focus(); true");
    ASSERT_TRUE(desktop().type(before + wrong + after));
    std::optional<Span> span;
    int attempt = 0;
    ASSERT_TRUE(waitFor(
        [&] { return (span = marks(id, id + "-" + std::to_string(attempt++))).has_value(); }, 15s,
        300ms))
        << "nothing marked; see the screenshots";
    // A few pixels of slack for the wavy line's ends.
    const int from = textWidth(before);
    const int to = textWidth(before + wrong);
    EXPECT_GE(span->from, from - 6) << "marked before the word: " << span->from << " < " << from;
    EXPECT_LE(span->to, to + 6) << "marked after the word: " << span->to << " > " << to;
    EXPECT_GE(span->to - span->from, (to - from) / 2) << "the word is not marked as a whole";
  }

  void closeWindow() { ASSERT_TRUE(probe().call({{"cmd", "closewindow"}}).value("ok", false)); }

  // The user starts the app again from the launcher while it runs.
  void launchAgain(const AppOptions& options) {
    Process second(Process::Options{
        {paths::app()}, appEnvironment(options), artefacts() / "second-launch.log", false, -1});
    ASSERT_TRUE(second.wait(15s)) << "the second launch did not hand over and end";
  }

  bool windowVisible() {
    const json tree = probe().tree();
    for (const auto& window : tree["windows"]) {
      if (window.value("visible", false)) return true;
    }
    return false;
  }

  std::vector<json> notices() {
    std::vector<json> out;
    for (const auto& call : notifications().shown()) {
      if (call.value("summary", "") == kNoticeTitle) out.push_back(call);
    }
    return out;
  }
};

// English first, German second: both dictionaries are in use, and a word is wrong
// only when neither knows it. The correct German words around the wrong one would be
// marked with the English dictionary alone.
TEST_F(SpellingAndLauncher, MisspelledWordsAreMarkedAndTheLauncherCountsUnread) {
  AppOptions options;
  options.extraEnv["LANGUAGE"] = "en:de";
  signIn(options);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(probe().call({{"cmd", "spelling"}})["languages"], json::array({"en_US", "de_DE"}));

  probe().eval(kSheet);
  ASSERT_TRUE(focusApp());
  expectMarked("spell-en", "Every ", "sentense", " ends here. ");
  expectMarked("spell-de", "Wir fahren ", "morgn", " nach Hause. ");
  screenshot("spelling");

  // The launcher count: the window is closed (so nothing is seen), two of the
  // page's notifications arrive, and the user opens the app again.
  LauncherEntryListener listener(busAddress());
  probe().eval("Notification.requestPermission().then(() => {}); true");
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));
  probe().eval("window.first = new Notification('First'); true");
  ASSERT_TRUE(waitFor([&] { return listener.counts() == std::vector<std::int64_t>{1}; }))
      << testing::PrintToString(listener.counts()) << probe().state().dump();
  probe().eval("window.second = new Notification('Second'); true");
  ASSERT_TRUE(waitFor([&] {
    return listener.counts() == std::vector<std::int64_t>{1, 2};
  })) << testing::PrintToString(listener.counts());
  launchAgain(options);
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(waitFor([&] {
    return listener.counts() == std::vector<std::int64_t>{1, 2, 0};
  })) << testing::PrintToString(listener.counts());

  const auto updates = listener.updates();
  for (const auto& update : updates) {
    EXPECT_EQ(update.appUri, "application://" + paths::appId() + ".Demo.desktop");
    // The application's object path: its id with the dots as slashes.
    std::string path = "/" + paths::appId() + "/Demo";
    std::replace(path.begin(), path.end(), '.', '/');
    EXPECT_EQ(update.path, path);
    EXPECT_EQ(update.countVisible, update.count > 0);
  }
}

TEST_F(SpellingAndLauncher, TheBackgroundNoticeComesOnceAndItsButtonQuits) {
  startService();
  startApp();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();

  closeWindow();
  ASSERT_TRUE(waitFor([&] { return notices().size() == 1; }))
      << json(notifications().calls()).dump();
  const json notice = notices().front();
  // The default action is labelled, for servers that draw it as a button (Xfce's).
  EXPECT_EQ(notice["actions"], json::array({"default", "Open", "quit", "Quit"})) << notice.dump();
  EXPECT_TRUE(appRunning());

  // Closed again in the same run, and in the next run: nothing more.
  launchAgain({});
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));

  // Its button ends the app.
  notifications().invokeAction(notice["id"].get<std::uint32_t>(), "quit");
  ASSERT_TRUE(waitFor([&] { return !appRunning(); }, 15s)) << "the Quit button did not quit";

  startApp();
  ASSERT_TRUE(waitFor([&] { return windowVisible(); }));
  closeWindow();
  ASSERT_TRUE(waitFor([&] { return !windowVisible(); }));
  // Time for a notice that should not come.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(notices().size(), 1u) << json(notifications().calls()).dump();
}

}  // namespace
}  // namespace holmvik::e2e
