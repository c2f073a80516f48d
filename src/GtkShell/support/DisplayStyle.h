#pragma once

namespace holmvik::gtk {

// Adds a style sheet of the app's own to the default display, once per sheet,
// above the theme. Nothing happens before GTK has a display.
void addDisplayStyle(const char* css);

}  // namespace holmvik::gtk
