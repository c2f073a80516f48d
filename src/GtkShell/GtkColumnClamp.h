#pragma once

#include <gtk/gtk.h>

namespace holmvik::gtk {

// A single-child container that gives its child the available width up to a
// maximum and centres it horizontally; narrower space narrows the child, which
// then wraps its texts (height-for-width). GTK 4.8 has no such widget.
GtkWidget* columnClampNew(GtkWidget* child, int maximumWidth);

}  // namespace holmvik::gtk
