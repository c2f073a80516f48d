#pragma once

#include <gtk/gtk.h>

#include <string>

#include "MacCore/Texts.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Zoom as a row of the primary menu, as GNOME apps show it: Zoom Out, the page's
// zoom as a percentage (a click returns to the actual size), Zoom In. The buttons
// carry the app's zoom actions, so they are off while the start screen shows and
// keep the menu's shortcuts. Named "zoom-out", "actual-size", "zoom-in". Main
// thread only.
class ZoomRow {
 public:
  explicit ZoomRow(const Texts& texts);
  ZoomRow(const ZoomRow&) = delete;
  ZoomRow& operator=(const ZoomRow&) = delete;
  ~ZoomRow();

  GtkWidget* widget() const { return row_.get(); }
  // The zoom shown in the middle: 1.0 reads "100%".
  void setZoom(double zoom);

 private:
  // Up and Down leave the row for the entries above and below it, as they move
  // between a menu's entries; GTK 4.8's menu keeps the focus in a row of buttons.
  gboolean onKey(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state);

  GRef<GtkWidget> row_;
  GtkWidget* out_ = nullptr;    // owned by row_
  GtkWidget* level_ = nullptr;  // owned by row_
  GtkWidget* in_ = nullptr;     // owned by row_
  SignalConnection keyPressed_;
};

}  // namespace holmvik::gtk
