#pragma once

// libadwaita at the API of Debian 12's release (1.2). Where a later release
// replaces a call, the build takes the newer one when it finds it; each such
// choice is made here, once.

#include <adwaita.h>

#include <string>

namespace holmvik::gtk {

// Starts libadwaita (its style sheet and style manager) and lets the app follow
// the desktop's light or dark preference, live. Once per process, after GTK has
// a display.
void startAdwaita();

// Whether the app is drawn in its dark form now.
bool adwaitaIsDark();

struct AboutInfo {
  std::string name;
  std::string iconName;
  std::string version;  // as shown: "2.3 (41)"
  std::string developer;
  std::string licence;
  std::string comments;  // shown when not empty
};

// The about window (a dialog from libadwaita 1.5 on) over `parent`.
void showAboutWindow(GtkWindow* parent, const AboutInfo& about);

// Whether libadwaita tells screen readers of a toast itself (1.7 does, 1.2 not).
bool toastsAreAnnounced();

// A toast whose title is shown as plain text, whatever characters it holds.
AdwToast* plainToastNew(const std::string& title);
void setPlainToastTitle(AdwToast* toast, const std::string& title);

}  // namespace holmvik::gtk
