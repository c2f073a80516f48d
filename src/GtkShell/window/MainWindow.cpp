#include "window/MainWindow.h"

#include <algorithm>
#include <chrono>

#include "MacCore/Settings.h"
#include "Platform/Workspace.h"
#include "desktop/ApplicationBackend.h"
#include "support/Activation.h"
#include "support/Adwaita.h"
#include "support/Announcer.h"
#include "support/MemoryTrim.h"
#include "web/WebKitContext.h"
#include "window/Banner.h"
#include "window/CaptureIndicator.h"
#include "window/DownloadsButton.h"
#include "window/ShortcutsWindow.h"
#include "window/StartView.h"
#include "window/Toasts.h"
#include "window/WebChrome.h"
#include "window/WindowHeader.h"

namespace holmvik::gtk {

namespace {
// Resizing sends a burst of changes: the file is written once it settles.
constexpr std::chrono::milliseconds kSaveDelay{400};
}  // namespace

MainWindow::MainWindow(GtkApplication* application, const platform::WindowSpec& spec,
                       const Context& context)
    : window_(retain(adw_application_window_new(application))),
      texts_(context.language),
      frames_(context.frames),
      dispatcher_(context.dispatcher),
      autosaveName_(spec.frameAutosaveName),
      title_(spec.title),
      findBar_(spec.findBar) {
  if (context.workspace.webEngineUpdates() == platform::WebEngineUpdates::ended) {
    engineNote_ = texts_(Text::engineUpdatesAbout);
  }
  GtkWindow* window = gtkWindow();
  gtk_window_set_title(window, title_.c_str());
  // A close that is let through hides the window: the object stays usable.
  gtk_window_set_hide_on_close(window, TRUE);

  announcer_ = std::make_unique<Announcer>(window);
  header_ = std::make_unique<WindowHeader>(context.menu, texts_);
  header_->setTitle(title_);
  shortcuts_ = std::make_unique<ShortcutsWindow>(application, window, context.allEntries,
                                                 texts_(Text::keyboardShortcuts));
  toasts_ = std::make_unique<Toasts>();
  downloads_ = std::make_unique<DownloadsButton>(
      context.workspace, texts_, [this](const std::string& text) { showNotice(text, {}, {}); },
      [this](const std::string& text) { announcer_->announce(text); });
  header_->packEnd(downloads_->widget());

  GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Camera, microphone or screen in use: in the header bar, shown only then.
  capture_ = std::make_unique<CaptureIndicator>();
  header_->packEnd(capture_->widget());
  gtk_box_append(GTK_BOX(frame), header_->widget());
  // Lasting states stand between the header bar and the page.
  banner_ = std::make_unique<Banner>();
  gtk_box_append(GTK_BOX(frame), banner_->widget());
  holder_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_name(holder_, "content");
  gtk_widget_set_size_request(holder_, std::max(spec.minWidth, 1), std::max(spec.minHeight, 1));
  gtk_widget_set_vexpand(holder_, TRUE);
  toasts_->setChild(holder_);
  gtk_box_append(GTK_BOX(frame), toasts_->widget());
  adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), frame);

  about_ = GRef<GSimpleAction>::adopt(g_simple_action_new("about", nullptr));
  aboutActivated_ = SignalConnection::make<&MainWindow::onAbout>(about_.get(), "activate", this);
  g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(about_.get()));

  int width = std::max(spec.width, spec.minWidth);
  int height = std::max(spec.height, spec.minHeight);
  const auto saved = frames_.load(autosaveName_);
  if (saved) {
    width = std::max(saved->width, spec.minWidth);
    height = std::max(saved->height, spec.minHeight);
  }
  restoring_ = true;
  gtk_window_set_default_size(window, width, height);
  if (saved && saved->maximized) gtk_window_maximize(window);
  if (saved && saved->fullscreen) gtk_window_fullscreen(window);
  restoring_ = false;

  closeRequest_ =
      SignalConnection::make<&MainWindow::onCloseRequest>(window, "close-request", this);
  active_ = SignalConnection::make<&MainWindow::onActiveChanged>(window, "notify::is-active", this);
  shown_ = SignalConnection::make<&MainWindow::onShown>(window, "map", this);
  g_weak_ref_init(&lastFocus_, nullptr);
  focus_ =
      SignalConnection::make<&MainWindow::onFocusChanged>(window, "notify::focus-widget", this);
  const char* properties[] = {"notify::default-width", "notify::default-height",
                              "notify::maximized", "notify::fullscreened"};
  for (std::size_t i = 0; i < stateChanges_.size(); ++i) {
    stateChanges_[i] =
        SignalConnection::make<&MainWindow::onStateChanged>(window, properties[i], this);
  }
}

MainWindow::~MainWindow() {
  closeRequest_.disconnect();
  active_.disconnect();
  shown_.disconnect();
  focus_.disconnect();
  g_weak_ref_clear(&lastFocus_);
  for (auto& change : stateChanges_) change.disconnect();
  if (saveTimer_) {
    dispatcher_.cancel(std::exchange(saveTimer_, 0));
    saveFrame();
  }
  gtk_window_set_default_widget(gtkWindow(), nullptr);
  gtk_window_set_focus(gtkWindow(), nullptr);
  setContent(nullptr);
  startView_.reset();
  chrome_.reset();
  downloads_.reset();
  announcer_.reset();
  gtk_window_destroy(gtkWindow());
}

void MainWindow::setContent(GtkWidget* widget) {
  // The old content's default widget goes with it (GTK 4.8 would keep a
  // dangling pointer to it until its next idle).
  gtk_window_set_default_widget(gtkWindow(), nullptr);
  while (GtkWidget* child = gtk_widget_get_first_child(holder_)) {
    gtk_box_remove(GTK_BOX(holder_), child);
  }
  if (widget) {
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_box_append(GTK_BOX(holder_), widget);
  }
}

void MainWindow::showStartView(std::shared_ptr<platform::StartViewModel> model,
                               platform::LayoutDirection direction) {
  auto view = std::make_unique<StartView>(std::move(model), direction);
  // Remove the old content before the old view object goes.
  setContent(view->widget());
  startView_ = std::move(view);
  chrome_.reset();
  // The web view is no longer shown: holding it here would keep a replaced
  // company's page, its process and its memory alive. Its capture is no
  // longer the window's to show.
  capture_->follow(nullptr);
  webView_.reset();
  screen_ = Screen::start;
  // What it said was about the page.
  banner_->hide();
  header_->followZoom(nullptr);
  enablePageActions(false);
  trimMemorySoon();
}

void MainWindow::showWebView(std::shared_ptr<platform::WebView> webView) {
  if (!webView) return;
  GtkWidget* widget = WebKitContext::widgetOf(*webView);
  if (!widget) return;
  auto keep = retain(widget);
  // The web view may still sit in the old chrome (shown before): take it out first.
  setContent(nullptr);
  chrome_.reset();
  if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
  nameWebView(widget);
  chrome_ =
      std::make_unique<WebChrome>(gtkWindow(), WEBKIT_WEB_VIEW(widget), findBar_,
                                  [this](const std::string& text) { announcer_->announce(text); });
  capture_->follow(WEBKIT_WEB_VIEW(widget));
  header_->followZoom(WEBKIT_WEB_VIEW(widget));
  setContent(chrome_->widget());
  startView_.reset();
  webView_ = std::move(webView);
  screen_ = Screen::web;
  enablePageActions(true);
  gtk_widget_grab_focus(widget);
}

void MainWindow::enablePageActions(bool enabled) {
  GtkApplication* application = gtk_window_get_application(gtkWindow());
  if (!application) return;
  using platform::MenuAction;
  for (const MenuAction action : {MenuAction::zoomIn, MenuAction::zoomOut, MenuAction::actualSize,
                                  MenuAction::find, MenuAction::print, MenuAction::openInBrowser}) {
    GAction* entry = g_action_map_lookup_action(G_ACTION_MAP(application),
                                                ApplicationBackend::actionName(action));
    if (G_IS_SIMPLE_ACTION(entry)) g_simple_action_set_enabled(G_SIMPLE_ACTION(entry), enabled);
  }
}

void MainWindow::setTitle(const std::string& title) {
  title_ = title;
  gtk_window_set_title(gtkWindow(), title_.c_str());
  header_->setTitle(title_);
  if (webView_) nameWebView(WebKitContext::widgetOf(*webView_));
}

void MainWindow::nameWebView(GtkWidget* widget) {
  // Screen readers call the page's area by the window's title (GTK 4.8 would say
  // the engine's class name).
  if (widget) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   title_.c_str(), -1);
  }
}

std::string MainWindow::title() const {
  return title_;
}

void MainWindow::show() {
  presentWindow(gtkWindow());
}

bool MainWindow::isMiniaturized() const {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.get()));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

// Presenting a minimised toplevel restores it where the window manager allows.
void MainWindow::deminiaturize() {
  presentWindow(gtkWindow());
}

void MainWindow::makeKeyAndOrderFront() {
  presentWindow(gtkWindow());
}

void MainWindow::orderOut() {
  saveFrame();
  gtk_widget_set_visible(window_.get(), FALSE);
}

// The toast overlay follows the app's language like every other widget; the
// direction given is that same language's.
void MainWindow::showNotice(const std::string& text, platform::LayoutDirection,
                            std::optional<platform::NoticeAction> action) {
  toasts_->show(text, std::move(action));
  if (!toastsAreAnnounced()) announcer_->announce(text);
}

void MainWindow::showBanner(const std::string& text, platform::LayoutDirection,
                            std::optional<platform::NoticeAction> action) {
  // A bar that appears says nothing by itself: screen readers are told once.
  const bool changed = text != banner_->text();
  banner_->show(text, std::move(action));
  if (changed) announcer_->announce(text);
}

void MainWindow::hideBanner() {
  banner_->hide();
}

std::string MainWindow::bannerText() const {
  return banner_->text();
}

GMenuModel* MainWindow::primaryMenu() const {
  return gtk_menu_button_get_menu_model(GTK_MENU_BUTTON(header_->menuButton()));
}

void MainWindow::clearNotices() {
  toasts_->clear();
}

std::string MainWindow::lastNotice() const {
  return toasts_->lastText();
}

void MainWindow::packEnd(GtkWidget* indicator) {
  header_->packEnd(indicator);
}

bool MainWindow::isVisible() const {
  return gtk_widget_get_visible(window_.get());
}

void MainWindow::setCloseRequestHandler(std::function<bool()> handler) {
  closeHandler_ = std::move(handler);
}

void MainWindow::setActiveHandler(std::function<void(bool)> handler) {
  activeHandler_ = std::move(handler);
}

void MainWindow::onActiveChanged(GtkWindow* window, GParamSpec*) {
  if (activeHandler_) activeHandler_(gtk_window_is_active(window));
}

// A window hidden while it had the focus may come back with it, without a change of
// is-active to tell (no window manager, or one that keeps the focus on it meanwhile).
void MainWindow::onShown(GtkWidget* window) {
  if (activeHandler_ && gtk_window_is_active(GTK_WINDOW(window))) activeHandler_(true);
}

void MainWindow::onFocusChanged(GtkWindow* window, GParamSpec*) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus || gtk_widget_is_ancestor(focus, header_->widget()) ||
      gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER)) {
    return;
  }
  g_weak_ref_set(&lastFocus_, focus);
}

GtkWidget* MainWindow::editTarget() const {
  auto focus = GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&lastFocus_)));
  // Still shown in this window (a replaced screen's widgets may live on a while).
  if (!focus || !gtk_widget_is_ancestor(focus.get(), holder_)) return nullptr;
  return focus.get();
}

gboolean MainWindow::onCloseRequest(GtkWindow*) {
  saveFrame();
  if (closeHandler_ && !closeHandler_()) return TRUE;  // kept open
  return FALSE;
}

void MainWindow::onAbout(GSimpleAction*, GVariant*) {
  const Settings& build = settings();
  AboutInfo about;
  about.name = "Holmvik";
  about.iconName = StartView::iconName();
  about.version = build.version + " (" + build.build + ")";
  about.developer = "Holmvik";
  about.licence = texts_(Text::licence);
  about.comments = engineNote_;
  showAboutWindow(gtkWindow(), about);
}

void MainWindow::onStateChanged(GtkWindow*, GParamSpec*) {
  if (!restoring_) scheduleSave();
}

void MainWindow::scheduleSave() {
  if (autosaveName_.empty()) return;
  if (saveTimer_) dispatcher_.cancel(saveTimer_);
  saveTimer_ = dispatcher_.after(kSaveDelay, [this] {
    saveTimer_ = 0;
    saveFrame();
  });
}

void MainWindow::saveFrame() {
  if (autosaveName_.empty()) return;
  GtkWindow* window = gtkWindow();
  WindowFrame frame;
  // While maximized or full screen, GTK keeps the normal size as the default size.
  gtk_window_get_default_size(window, &frame.width, &frame.height);
  frame.maximized = gtk_window_is_maximized(window);
  frame.fullscreen = gtk_window_is_fullscreen(window);
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frames_.load(autosaveName_) == frame) return;
  frames_.save(autosaveName_, frame);
}

}  // namespace holmvik::gtk
