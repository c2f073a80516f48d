#pragma once

#include <gtk/gtk.h>

#include <string>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Gives a widget an accessible description that the window's announcer can put
// back after it borrowed the widget's description (GTK 4.8 cannot read one back).
void setAccessibleDescription(GtkWidget* widget, const std::string& text);

// Says a short message to screen readers without moving the focus: something that
// appeared by itself (a toast, a finished download, the number of matches). GTK
// 4.14 and newer announce it. GTK 4.8 cannot: there the message becomes, for a
// while, the description of the focused control, which screen readers read out
// when it changes; the control gets its own back when the focus moves on. Main
// thread only.
class Announcer {
 public:
  explicit Announcer(GtkWindow* window);
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  void announce(const std::string& text);

 private:
  void onFocusChanged(GtkWindow* window, GParamSpec* spec);
  void giveBack();

  GtkWindow* window_;
  GRef<GtkWidget> borrowed_;  // GTK 4.8: the control whose description says the message
  SignalConnection focus_;
};

}  // namespace holmvik::gtk
