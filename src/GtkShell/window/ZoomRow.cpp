/*
 * Builds three linked buttons that trigger application actions by name, so a click does not pass
 * through this class. The percentage changes only when setZoom() is called from outside. The one
 * input handled here is the arrow keys, which a key controller on the row catches to move the
 * focus out to the neighbouring menu entries.
 */
#include "window/ZoomRow.h"

#include <cmath>

namespace holmvik::gtk {
namespace {

// The button takes its enabled state from the named action. It has no icon or label yet; the
// caller sets one.
GtkWidget* zoomButton(const char* name, const char* action, const std::string& text) {
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_name(button, name);
  gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action);
  gtk_widget_set_tooltip_text(button, text.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text.c_str(), -1);
  gtk_widget_add_css_class(button, "flat");
  gtk_widget_set_hexpand(button, TRUE);
  return button;
}

}  // namespace

ZoomRow::ZoomRow(const Texts& texts)
    : row_(GRef<GtkWidget>::adopt(
          GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0))))) {
  gtk_widget_set_name(row_.get(), "zoom-row");
  gtk_box_set_homogeneous(GTK_BOX(row_.get()), TRUE);
  gtk_widget_add_css_class(row_.get(), "linked");
  GtkWidget* out = out_ = zoomButton("zoom-out", "app.zoom-out", texts(Text::zoomOut));
  gtk_button_set_icon_name(GTK_BUTTON(out), "zoom-out-symbolic");
  level_ = zoomButton("actual-size", "app.zoom-reset", texts(Text::actualSize));
  GtkWidget* in = in_ = zoomButton("zoom-in", "app.zoom-in", texts(Text::zoomIn));
  gtk_button_set_icon_name(GTK_BUTTON(in), "zoom-in-symbolic");
  // Minus, level, plus in every language: the row is a scale, not text.
  for (GtkWidget* part : {row_.get(), out, level_, in}) {
    gtk_widget_set_direction(part, GTK_TEXT_DIR_LTR);
  }
  gtk_box_append(GTK_BOX(row_.get()), out);
  gtk_box_append(GTK_BOX(row_.get()), level_);
  gtk_box_append(GTK_BOX(row_.get()), in);
  GtkEventController* keys = gtk_event_controller_key_new();
  // The capture phase lets the row see the arrow keys before the focused button does.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(row_.get(), keys);
  keyPressed_ = SignalConnection::make<&ZoomRow::onKey>(keys, "key-pressed", this);
  // Gives the middle button its first label.
  setZoom(1.0);
}

ZoomRow::~ZoomRow() {
  // The popover may keep the row widget alive longer than this object, and the handler points back
  // to it.
  keyPressed_.disconnect();
}

// Modifiers are ignored, so Shift+Down leaves the row too. Other keys, or a row outside a popover,
// return FALSE and go on to their usual handling.
gboolean ZoomRow::onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType) {
  const bool down = keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down;
  const bool up = keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up;
  if (!down && !up) return FALSE;
  GtkWidget* menu = gtk_widget_get_ancestor(row_.get(), GTK_TYPE_POPOVER);
  if (!menu) return FALSE;
  // From the row's far end, the next control in that direction is the entry.
  gtk_widget_grab_focus(down ? in_ : out_);
  // With the focus on zoom-out, Down has first moved it to zoom-in, so this step forward lands
  // below the row; from zoom-out itself it would stop at the percentage.
  gtk_widget_child_focus(menu, down ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
  return TRUE;
}

void ZoomRow::setZoom(double zoom) {
  // Rounds instead of cutting off: 1.15 * 100 is slightly under 115 in floating point, and a plain
  // cast would show 114%.
  const std::string text = std::to_string(static_cast<int>(std::lround(zoom * 100))) + "%";
  gtk_button_set_label(GTK_BUTTON(level_), text.c_str());
}

}  // namespace holmvik::gtk
