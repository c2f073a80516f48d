#pragma once

#include <gtk/gtk.h>

#include <string>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// The Keyboard Shortcuts window (Ctrl+?, the window action "show-help-overlay"),
// made from every menu entry that has a shortcut, in the menus' order and under
// their titles, with the shortcuts GTK has for each entry's action; its own entry
// (`title`, Ctrl+?) leads the first group. Shown over `parent`, modal; Escape
// closes it. It is made from GtkBuilder text: GTK 4.8 has no call to add its
// groups, and GTK 4.18 deprecates the window's help-overlay call, with no
// replacement before libadwaita 1.8. Main thread only.
class ShortcutsWindow {
 public:
  ShortcutsWindow(GtkApplication* application, GtkWindow* parent, GMenuModel* entries,
                  const std::string& title);
  ~ShortcutsWindow();
  ShortcutsWindow(const ShortcutsWindow&) = delete;
  ShortcutsWindow& operator=(const ShortcutsWindow&) = delete;

  static constexpr const char* kAction = "show-help-overlay";

 private:
  void onShow(GSimpleAction* action, GVariant* parameter);

  GtkWindow* parent_;
  GRef<GtkWidget> window_;
  GRef<GSimpleAction> action_;
  SignalConnection activated_;
};

}  // namespace holmvik::gtk
