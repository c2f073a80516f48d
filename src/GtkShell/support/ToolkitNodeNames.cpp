/*
 * Walks a widget tree from the root down, parents before children, and sets accessible properties
 * on the way: labels on popovers, list boxes and stack pages, the hidden state on images within a
 * button or menu entry. A null root or name changes nothing.
 */
#include "support/ToolkitNodeNames.h"

namespace holmvik::gtk {

namespace {
void label(gpointer accessible, const char* name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(accessible), GTK_ACCESSIBLE_PROPERTY_LABEL, name,
                                 -1);
}

// The search starts at the parent, so a widget that is itself a button does not count as inside
// one.
bool insideControl(GtkWidget* widget) {
  for (GtkWidget* up = gtk_widget_get_parent(widget); up; up = gtk_widget_get_parent(up)) {
    if (GTK_IS_BUTTON(up) || GTK_IS_MENU_BUTTON(up)) return true;
    switch (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(up))) {
      case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
      case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
      case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
        return true;
      default:
        break;
    }
  }
  return false;
}
}  // namespace

void nameToolkitNodes(GtkWidget* root, const char* name) {
  if (!root || !name) return;
  if (GTK_IS_POPOVER(root)) label(root, name);
  if (GTK_IS_LIST_BOX(root)) label(root, name);
  if (GTK_IS_IMAGE(root) && insideControl(root)) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(root), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  }
  // Stack pages are not widgets, so the recursion below never meets them; they are reached here
  // through the stack's children.
  if (GTK_IS_STACK(root)) {
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child)) {
      GtkStackPage* page = gtk_stack_get_page(GTK_STACK(root), child);
      const char* title = page ? gtk_stack_page_get_title(page) : nullptr;
      // A page's own title wins; a null or empty one gives way to the name.
      if (page && GTK_IS_ACCESSIBLE(page)) label(page, title && *title ? title : name);
    }
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    nameToolkitNodes(child, name);
  }
}

}  // namespace holmvik::gtk
