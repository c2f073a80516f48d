#pragma once

#include <gtk/gtk.h>

namespace holmvik::gtk {

// GTK 4.8 gives an accessible that nobody named its type's name, which screen
// readers then speak ("GtkPopoverMenu menu", "GtkStackPage panel", "GtkImage
// Previous match push button"). Under `root`: popovers and their stack pages are
// named `name`, list boxes too when unnamed, and images inside buttons and menu
// entries, which the button's own name already says, are left out. Newer GTK
// names these itself; the names given here read the same there. Called again
// when the toolkit makes new nodes (a popover menu builds its pages as it maps).
void nameToolkitNodes(GtkWidget* root, const char* name);

}  // namespace holmvik::gtk
