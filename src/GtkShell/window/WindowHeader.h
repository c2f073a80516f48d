#pragma once

#include <adwaita.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "MacCore/Texts.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"
#include "window/MenuItemNames.h"
#include "window/ZoomRow.h"

namespace holmvik::gtk {

// The main window's header bar: the window title in the middle, and at the end
// the primary menu (F10 opens it), then the app's indicators (downloads, and
// whatever else is packed with packEnd). Main thread only.
class WindowHeader {
 public:
  // `menu` is the app's primary menu (desktop/PrimaryMenu.h): its zoom row a
  // custom item, Keyboard Shortcuts and About in its last section.
  WindowHeader(GMenuModel* menu, const Texts& texts);
  ~WindowHeader();
  WindowHeader(const WindowHeader&) = delete;
  WindowHeader& operator=(const WindowHeader&) = delete;

  GtkWidget* widget() const { return bar_.get(); }
  void setTitle(const std::string& title);
  // Places an indicator at the end of the bar, before the menu button; the
  // latest packed stands furthest from the end.
  void packEnd(GtkWidget* indicator);
  GtkWidget* menuButton() const { return menuButton_; }
  // The page whose zoom the zoom row shows, as it changes; none: 100%.
  void followZoom(WebKitWebView* view);

  // The window action of the about entry.
  static constexpr const char* kAboutAction = "win.about";
  static constexpr const char* kShortcutsAction = "win.show-help-overlay";

 private:
  GRef<GtkWidget> bar_;
  GtkWidget* title_ = nullptr;                // owned by bar_
  GtkWidget* menuButton_ = nullptr;           // owned by bar_
  GtkWidget* indicators_ = nullptr;           // owned by bar_
  std::unique_ptr<MenuItemNames> itemNames_;  // before bar_ goes, with its menu
  std::unique_ptr<ZoomRow> zoomRow_;
  SignalConnection menuShown_;
  SignalConnection zoomChanged_;

  void onMenuShown(GtkWidget* popover);
  void onZoomChanged(WebKitWebView* view, GParamSpec*);
};

}  // namespace holmvik::gtk
