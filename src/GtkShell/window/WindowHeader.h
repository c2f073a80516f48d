#pragma once

#include <adwaita.h>

#include <memory>
#include <string>

#include "support/ObjectRef.h"
#include "window/MenuItemNames.h"

namespace holmvik::gtk {

// The main window's header bar: the window title in the middle, and at the end
// the primary menu (F10 opens it), then the app's indicators (downloads, and
// whatever else is packed with packEnd). Main thread only.
class WindowHeader {
 public:
  // `menu` holds the app's menus as sections; the about entry follows them.
  WindowHeader(GMenuModel* menu, const std::string& menuName, const std::string& aboutLabel);
  WindowHeader(const WindowHeader&) = delete;
  WindowHeader& operator=(const WindowHeader&) = delete;

  GtkWidget* widget() const { return bar_.get(); }
  void setTitle(const std::string& title);
  // Places an indicator at the end of the bar, before the menu button; the
  // latest packed stands furthest from the end.
  void packEnd(GtkWidget* indicator);
  GtkWidget* menuButton() const { return menuButton_; }

  // The window action of the about entry.
  static constexpr const char* kAboutAction = "win.about";

 private:
  GRef<GtkWidget> bar_;
  GtkWidget* title_ = nullptr;       // owned by bar_
  GtkWidget* menuButton_ = nullptr;  // owned by bar_
  GtkWidget* indicators_ = nullptr;  // owned by bar_
  GRef<GMenu> menu_;
  std::unique_ptr<MenuItemNames> itemNames_;  // before bar_ goes, with its menu
};

}  // namespace holmvik::gtk
