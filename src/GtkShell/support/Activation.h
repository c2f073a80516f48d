#pragma once

#include <gtk/gtk.h>

namespace holmvik::gtk {

// Activation tokens: the right to raise a window, handed over by what the user acted
// on. The launcher passes one with an open or activate request ("activation-token"
// under Wayland, "desktop-startup-id" under X11), the notification server with a
// click (ActivationToken, sent just before ActionInvoked). Wayland compositors raise
// a window only with such a token. Main thread only.

// Keeps the token for the next presentation; a newer one replaces it.
void setActivationToken(const char* token);

// Presents the window, with the pending token if there is one; the token is used once.
void presentWindow(GtkWindow* window);

// The token the last presentation used; empty when it had none.
const char* lastPresentationToken();

// A GtkApplication that takes the launcher's token from every request it receives.
GtkApplication* activatingApplicationNew(const char* id, GApplicationFlags flags);

}  // namespace holmvik::gtk
