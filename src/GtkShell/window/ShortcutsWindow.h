#pragma once

#include <gtk/gtk.h>

#include <string>

namespace holmvik::gtk {

// The Keyboard Shortcuts window (Ctrl+?, "win.show-help-overlay"), made from every
// menu entry that has a shortcut, in the menus' order and under their titles, with
// the shortcuts GTK has for each entry's action. `extra` adds the window's own entry
// (its title, shown with Ctrl+?) to the first group. The window belongs to `parent`
// as its help overlay and goes with it.
void installShortcutsWindow(GtkApplication* application, GtkApplicationWindow* parent,
                            GMenuModel* entries, const std::string& title);

}  // namespace holmvik::gtk
