#pragma once

#include <gtk/gtk.h>

#include <string>

#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Gives each entry of a popover menu its label as its accessible name. Newer GTK
// labels a menu entry by a label it marks presentational, and a presentational
// label adds no text to a name: without this, a screen reader meets every entry
// as a nameless "menu item". Entries are named when the menu opens and when its
// model changes while it is open; an entry GTK already names is left alone. Main
// thread only.
class MenuItemNames {
 public:
  // `menuName` names the popover and its pages.
  MenuItemNames(GtkWidget* popover, GMenuModel* model, std::string menuName);
  MenuItemNames(const MenuItemNames&) = delete;
  MenuItemNames& operator=(const MenuItemNames&) = delete;

 private:
  void onMap(GtkWidget* popover);
  void onItemsChanged(GMenuModel* model, gint position, gint removed, gint added);

  GtkWidget* popover_;  // owned by the menu button
  std::string menuName_;
  SignalConnection mapped_;
  SignalConnection changed_;
};

}  // namespace holmvik::gtk
