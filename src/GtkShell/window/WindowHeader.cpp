/*
 * Builds the header bar once in the constructor and afterwards changes only its title, its
 * indicators and the zoom shown in the menu. Zoom flows one way here: followZoom() picks a web
 * view, its notify signal reaches onZoomChanged(), and that hands the level to the ZoomRow. The
 * row is a custom child of the menu button's popover, so it is placed at construction or, failing
 * that, when the menu is next shown.
 */
#include "window/WindowHeader.h"

#include "desktop/PrimaryMenu.h"

namespace holmvik::gtk {

WindowHeader::WindowHeader(GMenuModel* menu, const Texts& texts)
    : bar_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(adw_header_bar_new())))) {
  gtk_widget_set_name(bar_.get(), "header-bar");
  title_ = adw_window_title_new("", nullptr);
  gtk_widget_set_name(title_, "window-title");
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(bar_.get()), title_);
  const std::string menuName = texts(Text::mainMenu);

  menuButton_ = gtk_menu_button_new();
  gtk_widget_set_name(menuButton_, "main-menu");
  gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menuButton_), "open-menu-symbolic");
  // Setting the model makes the button create its popover menu, so this must come before the
  // popover is fetched below.
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton_), menu);
  // The app's menus are what changes: the about entry stays.
  itemNames_ = std::make_unique<MenuItemNames>(
      GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(menuButton_))), menu, menuName);
  zoomRow_ = std::make_unique<ZoomRow>(texts);
  GtkWidget* popover = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(menuButton_)));
  gtk_popover_menu_add_child(GTK_POPOVER_MENU(popover), zoomRow_->widget(), kZoomRow);
  menuShown_ = SignalConnection::make<&WindowHeader::onMenuShown>(popover, "map", this);
  // F10 opens it.
  gtk_menu_button_set_primary(GTK_MENU_BUTTON(menuButton_), TRUE);
  gtk_widget_set_tooltip_text(menuButton_, menuName.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(menuButton_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 menuName.c_str(), -1);
  adw_header_bar_pack_end(ADW_HEADER_BAR(bar_.get()), menuButton_);

  indicators_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(indicators_, "indicators");
  // Packed after the menu button, so this box stands on the button's inner side.
  adw_header_bar_pack_end(ADW_HEADER_BAR(bar_.get()), indicators_);
}

void WindowHeader::onMenuShown(GtkWidget* popover) {
  // A menu made before the app's menus were set has no place for the row yet.
  if (!gtk_widget_get_parent(zoomRow_->widget())) {
    // The earlier attempt leaves the row without a parent when the menu has no item with this id;
    // each showing tries again until one takes it.
    gtk_popover_menu_add_child(GTK_POPOVER_MENU(popover), zoomRow_->widget(), kZoomRow);
  }
}

void WindowHeader::followZoom(WebKitWebView* view) {
  // Drops the previous view first, or its zoom changes would still reach the row.
  zoomChanged_.disconnect();
  // The signal reports only later changes, so the current level is read here; without a view the
  // row returns to 1.0.
  zoomRow_->setZoom(view ? webkit_web_view_get_zoom_level(view) : 1.0);
  if (view) {
    zoomChanged_ =
        SignalConnection::make<&WindowHeader::onZoomChanged>(view, "notify::zoom-level", this);
  }
}

void WindowHeader::onZoomChanged(WebKitWebView* view, GParamSpec*) {
  zoomRow_->setZoom(webkit_web_view_get_zoom_level(view));
}

WindowHeader::~WindowHeader() {
  // Both handlers use zoomRow_, so they are cut off before the members are destroyed.
  zoomChanged_.disconnect();
  menuShown_.disconnect();
}

void WindowHeader::setTitle(const std::string& title) {
  adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
}

void WindowHeader::packEnd(GtkWidget* indicator) {
  // Packing A and then B gives B, A, menu button.
  gtk_box_prepend(GTK_BOX(indicators_), indicator);
}

}  // namespace holmvik::gtk
