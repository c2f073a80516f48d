#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace holmvik::platform {

class StartViewModel;
class WebView;

enum class LayoutDirection { leftToRight, rightToLeft };

// A button beside a notice's text; `run` is called on the main thread each
// time the user presses it.
struct NoticeAction {
  std::string title;
  std::function<void()> run;
};

// The texts of the bars the window shows over a web view: the find bar, and
// the message while the page does not answer.
struct FindBarTexts {
  std::string placeholder;
  std::string previous;
  std::string next;
  std::string close;
  std::string noMatches;
  std::string matches;  // "%@" is the number of matches
  std::string notAnswering;
  std::string wait;
  std::string reload;
  LayoutDirection direction = LayoutDirection::leftToRight;
};

struct WindowSpec {
  int width = 1280;  // content size in points
  int height = 840;
  int minWidth = 420;
  int minHeight = 560;
  std::string title;
  // The size and state are saved under this name and restored when a window
  // with the same name is made again. Empty: nothing is saved.
  std::string frameAutosaveName;
  FindBarTexts findBar;
};

// The one main window. All methods are main-thread only.
class Window {
 public:
  virtual ~Window() = default;

  // Replaces the content with the native start view over `model`, laid out in
  // `direction`. The view observes the model and re-renders on every change; it
  // gives the e-mail field the keyboard focus when it appears.
  virtual void showStartView(std::shared_ptr<StartViewModel> model, LayoutDirection direction) = 0;

  // Replaces the content with `webView` (made by this platform).
  virtual void showWebView(std::shared_ptr<WebView> webView) = 0;

  virtual void setTitle(const std::string& title) = 0;

  // Shows the window for the first time or again (showWindow).
  virtual void show() = 0;
  virtual bool isMiniaturized() const = 0;
  virtual void deminiaturize() = 0;
  // Makes the window key and orders it to the front.
  virtual void makeKeyAndOrderFront() = 0;
  // Hides the window without closing it.
  virtual void orderOut() = 0;
  // A short message inside the window, above its content, that asks nothing
  // and blocks nothing (a download that failed, for one). It stays until the
  // user dismisses it; a further message joins it. With an action, its button
  // stands beside the text.
  virtual void showNotice(const std::string& text, LayoutDirection direction,
                          std::optional<NoticeAction> action) = 0;
  // A state that lasts (calls this engine cannot connect): a bar above the page
  // that shows its whole text, with the action's button beside it. A new one
  // replaces it; it goes when its button is used, when hideBanner is called, or
  // when the start screen replaces the page.
  virtual void showBanner(const std::string& text, LayoutDirection direction,
                          std::optional<NoticeAction> action) = 0;
  virtual void hideBanner() = 0;
  // Takes the short messages (showNotice) away: what a company's page showed
  // goes with it.
  virtual void clearNotices() = 0;

  // Called on the main thread when the user asks to close the window (close
  // button, Close Window). Answer true to let it close; false keeps it.
  virtual void setCloseRequestHandler(std::function<bool()> handler) = 0;

  // Called on the main thread when the window becomes the one with the
  // keyboard focus (true) or stops being it (false).
  virtual void setActiveHandler(std::function<void(bool active)> handler) = 0;
};

}  // namespace holmvik::platform
