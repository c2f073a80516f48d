#include "window/MenuItemNames.h"

#include <utility>

#include "support/ToolkitNodeNames.h"

namespace holmvik::gtk {
namespace {

bool isMenuItem(GtkWidget* widget) {
  switch (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget))) {
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
      return true;
    default:
      return false;
  }
}

// The entry's own text: its first label. A second one, if any, shows the
// entry's shortcut, which screen readers read from the entry's key shortcuts.
GtkLabel* textLabel(GtkWidget* item) {
  for (GtkWidget* child = gtk_widget_get_first_child(item); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child)) return GTK_LABEL(child);
  }
  return nullptr;
}

// GTK 4.8 passes no key shortcuts on to screen readers: the entry's shortcut, as
// its second label shows it, is its description there.
void describeShortcut(GtkWidget* item, GtkLabel* text) {
#if GTK_CHECK_VERSION(4, 10, 0)
  (void)item;
  (void)text;
#else
  if (!text) return;
  for (GtkWidget* child = gtk_widget_get_next_sibling(GTK_WIDGET(text)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_LABEL(child)) continue;
    const char* shortcut = gtk_label_get_text(GTK_LABEL(child));
    if (shortcut && *shortcut) {
      gtk_accessible_update_property(GTK_ACCESSIBLE(item), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                     shortcut, -1);
    }
    return;
  }
#endif
}

void nameItems(GtkWidget* widget) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!isMenuItem(child)) {
      nameItems(child);
      continue;
    }
    GtkLabel* label = textLabel(child);
    describeShortcut(child, label);
    // Only a presentational label leaves the entry nameless; a plain one names it.
    if (!label || gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(label)) !=
                      GTK_ACCESSIBLE_ROLE_PRESENTATION) {
      continue;
    }
    const char* text = gtk_label_get_text(label);
    if (!text || !*text) continue;
    // The relation to the label would win over the name given here.
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
  }
}

}  // namespace

MenuItemNames::MenuItemNames(GtkWidget* popover, GMenuModel* model, std::string menuName)
    : popover_(popover),
      menuName_(std::move(menuName)),
      mapped_(SignalConnection::make<&MenuItemNames::onMap>(popover, "map", this)),
      // Connected after the menu's own handler, which makes the entries for the change.
      changed_(
          SignalConnection::make<&MenuItemNames::onItemsChanged>(model, "items-changed", this)) {}

void MenuItemNames::onMap(GtkWidget* popover) {
  nameItems(popover);
  nameToolkitNodes(popover, menuName_.c_str());
}

void MenuItemNames::onItemsChanged(GMenuModel*, gint, gint, gint) {
  if (!gtk_widget_get_mapped(popover_)) return;
  nameItems(popover_);
  nameToolkitNodes(popover_, menuName_.c_str());
}

}  // namespace holmvik::gtk
