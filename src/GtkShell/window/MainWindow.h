#pragma once

#include <adwaita.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "MacCore/Texts.h"
#include "Platform/Dispatcher.h"
#include "Platform/Window.h"
#include "ShellCore/WindowFrameStore.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::platform {
class Workspace;
}

namespace holmvik::gtk {

class StartView;
class WebChrome;
class CaptureIndicator;
class Banner;
class ShortcutsWindow;
class Toasts;
class WindowHeader;
class DownloadsButton;
class Announcer;

// The main window: an AdwApplicationWindow with a header bar (title, primary
// menu, indicators) over either the native start view or a web view, and toasts
// over both. Its size and maximized/full-screen state are saved under the
// autosave name; GTK 4 cannot position toplevels, so placement (including
// centring) is left to the window manager.
class MainWindow final : public platform::Window {
 public:
  enum class Screen { none, start, web };

  // What the window uses of the platform; all outlive it.
  struct Context {
    const shell::WindowFrameStore& frames;
    platform::Dispatcher& dispatcher;
    platform::Workspace& workspace;
    GMenuModel* menu = nullptr;        // the app's primary menu
    GMenuModel* allEntries = nullptr;  // every entry, for the Keyboard Shortcuts window
    std::string language;
  };

  MainWindow(GtkApplication* application, const platform::WindowSpec& spec, const Context& context);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void showStartView(std::shared_ptr<platform::StartViewModel> model,
                     platform::LayoutDirection direction) override;
  void showWebView(std::shared_ptr<platform::WebView> webView) override;
  void setTitle(const std::string& title) override;
  std::string title() const;
  void show() override;
  bool isMiniaturized() const override;
  void deminiaturize() override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  void clearNotices() override;
  void showNotice(const std::string& text, platform::LayoutDirection direction,
                  std::optional<platform::NoticeAction> action) override;
  bool isVisible() const;
  void setCloseRequestHandler(std::function<bool()> handler) override;
  void setActiveHandler(std::function<void(bool)> handler) override;

  // Places an indicator (an icon button, say) in the header bar, before the
  // primary menu.
  void packEnd(GtkWidget* indicator);

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }
  // What a page panel blocks: the page or the start screen with the bars around
  // it, not the header bar.
  GtkWidget* pageArea() const { return holder_; }
  Screen screen() const { return screen_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  // The find bar, progress and printing around the shown web view, if any.
  WebChrome* webChrome() const { return chrome_.get(); }
  // The widget of the content that last had the keyboard focus, for the edit
  // commands: the primary menu holds the focus while it is open. None when the
  // focus never was in the content, or that widget is gone.
  GtkWidget* editTarget() const;
  // The latest in-window message, also once it has gone.
  std::string lastNotice() const;
  // The header bar's primary menu as it stands.
  GMenuModel* primaryMenu() const;
  void showBanner(const std::string& text, platform::LayoutDirection direction,
                  std::optional<platform::NoticeAction> action) override;
  void hideBanner() override;
  // The bar's text while it shows.
  std::string bannerText() const;

 private:
  gboolean onCloseRequest(GtkWindow* window);
  void onActiveChanged(GtkWindow* window, GParamSpec* spec);
  void onShown(GtkWidget* window);
  void onFocusChanged(GtkWindow* window, GParamSpec* spec);
  void onStateChanged(GtkWindow* window, GParamSpec* spec);
  void onAbout(GSimpleAction* action, GVariant* parameter);
  void setContent(GtkWidget* widget);
  void nameWebView(GtkWidget* widget);
  // Zoom, find and print act on a page: off while the start screen shows.
  void enablePageActions(bool enabled);
  void scheduleSave();
  void saveFrame();

  GRef<GtkWidget> window_;
  GtkWidget* holder_ = nullptr;  // owned by the window
  const Texts texts_;
  std::unique_ptr<Announcer> announcer_;
  std::unique_ptr<WindowHeader> header_;
  std::unique_ptr<Toasts> toasts_;
  std::unique_ptr<Banner> banner_;
  std::unique_ptr<ShortcutsWindow> shortcuts_;
  std::unique_ptr<DownloadsButton> downloads_;
  std::unique_ptr<CaptureIndicator> capture_;
  const shell::WindowFrameStore& frames_;
  platform::Dispatcher& dispatcher_;
  std::string autosaveName_;
  std::string title_;
  // What About says of the web engine's security updates; empty when they go on.
  std::string engineNote_;
  Screen screen_ = Screen::none;
  std::unique_ptr<StartView> startView_;
  std::shared_ptr<platform::WebView> webView_;
  platform::FindBarTexts findBar_;
  std::unique_ptr<WebChrome> chrome_;
  std::function<bool()> closeHandler_;
  std::function<void(bool)> activeHandler_;
  platform::Dispatcher::TimerId saveTimer_ = 0;
  bool restoring_ = false;
  GRef<GSimpleAction> about_;
  SignalConnection aboutActivated_;
  SignalConnection closeRequest_;
  SignalConnection active_;
  SignalConnection shown_;
  SignalConnection focus_;
  mutable GWeakRef lastFocus_{};
  std::array<SignalConnection, 4> stateChanges_;
};

}  // namespace holmvik::gtk
