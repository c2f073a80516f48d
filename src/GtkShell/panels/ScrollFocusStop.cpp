/*
 * Keeps a scroller's can-focus in step with its vertical adjustment, set once at construction and
 * again on each "changed" signal.
 */
#include "panels/ScrollFocusStop.h"

namespace holmvik::gtk {

ScrollFocusStop::ScrollFocusStop(GtkScrolledWindow* scroller) : scroller_(GTK_WIDGET(scroller)) {
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(scroller);
  changed_ = SignalConnection::make<&ScrollFocusStop::onChanged>(adjustment, "changed", this);
  onChanged(adjustment);
}

void ScrollFocusStop::onChanged(GtkAdjustment* adjustment) {
  // With lower 0 and page size 300, an upper of 300 gives false and 301 true.
  const bool scrolls = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_lower(adjustment) >
                       gtk_adjustment_get_page_size(adjustment);
  gtk_widget_set_can_focus(scroller_, scrolls);
}

}  // namespace holmvik::gtk
