#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "GtkObjectRef.h"
#include "Platform/Window.h"
#include "ShellCore/WindowFrameStore.h"

namespace holmvik::gtk {

class StartView;
class GtkWebChrome;
class GtkNoticeBar;
class GtkCaptureIndicator;

// The main window: a GtkApplicationWindow that shows either the native start
// view or a web view. Its size and maximized/full-screen state are saved under
// the autosave name; GTK 4 cannot position toplevels, so placement (including
// centring) is left to the window manager.
class GtkMainWindow final : public platform::Window {
 public:
  enum class Screen { none, start, web };

  GtkMainWindow(GtkApplication* application, const platform::WindowSpec& spec,
                const shell::WindowFrameStore& frames);
  ~GtkMainWindow() override;

  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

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
  void showNotice(const std::string& text, platform::LayoutDirection direction,
                  std::optional<platform::NoticeAction> action) override;
  bool isVisible() const;
  void setCloseRequestHandler(std::function<bool()> handler) override;
  void setActiveHandler(std::function<void(bool)> handler) override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_.get()); }
  Screen screen() const { return screen_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  // The find bar, progress and printing around the shown web view, if any.
  GtkWebChrome* webChrome() const { return chrome_.get(); }

 private:
  static gboolean onCloseRequest(GtkWindow* window, gpointer data);
  static void onActiveChanged(GObject* object, GParamSpec* spec, gpointer data);
  static void onStateChanged(GObject* object, GParamSpec* spec, gpointer data);
  static gboolean onSaveTimeout(gpointer data);
  void setContent(GtkWidget* widget);
  // Zoom, find and print act on a page: off while the start screen shows.
  void enablePageActions(bool enabled);
  void scheduleSave();
  void saveFrame();

  GRef<GtkWidget> window_;
  GtkWidget* holder_ = nullptr;  // owned by the window
  std::unique_ptr<GtkNoticeBar> notices_;
  std::unique_ptr<GtkCaptureIndicator> capture_;
  const shell::WindowFrameStore& frames_;
  std::string autosaveName_;
  std::string title_;
  Screen screen_ = Screen::none;
  std::unique_ptr<StartView> startView_;
  std::shared_ptr<platform::WebView> webView_;
  platform::FindBarTexts findBar_;
  std::unique_ptr<GtkWebChrome> chrome_;
  std::function<bool()> closeHandler_;
  std::function<void(bool)> activeHandler_;
  guint saveSource_ = 0;
  bool restoring_ = false;
};

}  // namespace holmvik::gtk
