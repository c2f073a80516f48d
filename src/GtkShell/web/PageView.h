#pragma once

#include <webkit/webkit.h>

namespace holmvik::gtk {

// The engine's web view, with the keyboard's way out of the page. When Tab (or
// Shift+Tab) runs past the page's last (first) control, the engine hands the focus
// back to the toolkit inside the web view itself, where nothing else takes it: the
// focus stayed on the view with no control of the page focused. This view passes
// it on along the window's focus chain instead (the header bar, a toast's button),
// as a browser passes it to its own controls; Tab from there comes back into the
// page. Created with g_object_new(pageViewType(), <web view properties>).
GType pageViewType();

}  // namespace holmvik::gtk
