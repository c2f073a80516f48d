#pragma once

#include <gio/gio.h>

#include <string>

#include "Platform/MenuModel.h"

namespace holmvik::gtk {

// The window's primary menu as a GNOME app keeps it: short. Zoom is one row of
// buttons (a custom item, kZoomRow, that the header bar fills in), then the page's
// commands, then the company, the login start and Quit. The other entries of the
// main menu keep their actions and shortcuts but live where the desktop puts them:
// the editing commands in the context menu and on their keys, Close Window on the
// close button and Ctrl+W, Minimize and Hide in the title bar and the window
// manager's menu. Every shortcut is listed in the Keyboard Shortcuts window
// (Ctrl+?).
inline constexpr const char* kZoomRow = "zoom";

// The window's own entries, last: Keyboard Shortcuts and About.
struct WindowEntries {
  std::string shortcuts;  // its label, for "win.show-help-overlay"
  std::string about;      // for "win.about"
};

// Fills `primary` (emptied first) from the main menu; entries the main menu lacks
// are left out.
void fillPrimaryMenu(GMenu* primary, const platform::MainMenu& menu, const WindowEntries& window);

}  // namespace holmvik::gtk
