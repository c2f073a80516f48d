#include "window/WindowHeader.h"

namespace holmvik::gtk {

WindowHeader::WindowHeader(GMenuModel* menu, const std::string& menuName,
                           const std::string& aboutLabel)
    : bar_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(adw_header_bar_new())))),
      menu_(g_menu_new()) {
  gtk_widget_set_name(bar_.get(), "header-bar");
  title_ = adw_window_title_new("", nullptr);
  gtk_widget_set_name(title_, "window-title");
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(bar_.get()), title_);

  // The app's menus, then the about entry in a section of its own, last, as
  // GNOME applications place it.
  if (menu) g_menu_append_section(menu_.get(), nullptr, menu);
  GRef<GMenu> about(g_menu_new());
  std::string label;
  for (char c : aboutLabel) {
    label += c;
    if (c == '_') label += '_';
  }
  g_menu_append(about.get(), label.c_str(), kAboutAction);
  g_menu_append_section(menu_.get(), nullptr, G_MENU_MODEL(about.get()));

  menuButton_ = gtk_menu_button_new();
  gtk_widget_set_name(menuButton_, "main-menu");
  gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menuButton_), "open-menu-symbolic");
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton_), G_MENU_MODEL(menu_.get()));
  // The app's menus are what changes: the about entry stays.
  itemNames_ = std::make_unique<MenuItemNames>(
      GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(menuButton_))),
      menu ? menu : G_MENU_MODEL(menu_.get()));
  // F10 opens it.
  gtk_menu_button_set_primary(GTK_MENU_BUTTON(menuButton_), TRUE);
  gtk_widget_set_tooltip_text(menuButton_, menuName.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(menuButton_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 menuName.c_str(), -1);
  adw_header_bar_pack_end(ADW_HEADER_BAR(bar_.get()), menuButton_);

  indicators_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(indicators_, "indicators");
  adw_header_bar_pack_end(ADW_HEADER_BAR(bar_.get()), indicators_);
}

void WindowHeader::setTitle(const std::string& title) {
  adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
}

void WindowHeader::packEnd(GtkWidget* indicator) {
  gtk_box_prepend(GTK_BOX(indicators_), indicator);
}

}  // namespace holmvik::gtk
