#pragma once

#include <gtk/gtk.h>

#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Makes a scrolled window a stop for Tab only while it has something to scroll.
// A panel's text that fits needs no stop, and an empty one among the buttons
// reads as a nameless "scroll pane" (GTK 4.18) or as nothing (GTK 4.8). It goes
// by the scroller's can-focus, not its focusable flag: a scroller that may not
// take the focus itself still says it took it, and Tab stays where it was. Main
// thread only; the watch ends with this object.
class ScrollFocusStop {
 public:
  explicit ScrollFocusStop(GtkScrolledWindow* scroller);
  ScrollFocusStop(const ScrollFocusStop&) = delete;
  ScrollFocusStop& operator=(const ScrollFocusStop&) = delete;

 private:
  void onChanged(GtkAdjustment* adjustment);

  GtkWidget* scroller_;  // watched through its adjustment, which it owns
  SignalConnection changed_;
};

}  // namespace holmvik::gtk
