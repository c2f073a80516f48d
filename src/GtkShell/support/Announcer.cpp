/*
 * Passes messages to screen readers, either through GTK's own announcement or on loan through the
 * focused control's description. For a loan, announce() writes the message and keeps the control
 * in borrowed_, onFocusChanged() notices the focus leaving, and giveBack() restores the text that
 * setAccessibleDescription() stored on the widget. A description set by other means is not stored,
 * so it is reset instead.
 */
#include "support/Announcer.h"

namespace holmvik::gtk {

namespace {
constexpr const char* kOwnDescription = "holmvik-accessible-description";

// The accessible that screen readers see focused: an entry, not the text widget
// inside it that holds the keyboard focus.
GtkWidget* focusedAccessible(GtkWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus) return nullptr;
  GtkWidget* parent = gtk_widget_get_parent(focus);
  // Only the delegate itself maps to its parent; another focused child of the editable stands for
  // itself.
  if (parent && GTK_IS_EDITABLE(parent) && gtk_editable_get_delegate(GTK_EDITABLE(parent)) &&
      GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(parent))) == focus) {
    return parent;
  }
  return focus;
}
}  // namespace

void setAccessibleDescription(GtkWidget* widget, const std::string& text) {
  // The widget owns this copy, and g_free releases it when a new text replaces it or the widget
  // goes.
  g_object_set_data_full(G_OBJECT(widget), kOwnDescription, g_strdup(text.c_str()), g_free);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 text.c_str(), -1);
}

Announcer::Announcer(GtkWindow* window) : window_(window) {}

Announcer::~Announcer() {
  // The signal goes first, so no focus change can call into an object being destroyed. giveBack()
  // needs only its own reference to the control, not the window.
  focus_.disconnect();
  giveBack();
}

void Announcer::announce(const std::string& text) {
  if (text.empty()) return;
#if GTK_CHECK_VERSION(4, 14, 0)
  gtk_accessible_announce(GTK_ACCESSIBLE(window_), text.c_str(),
                          GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
#else
  GtkWidget* focused = focusedAccessible(window_);
  if (!focused) return;
  // A further message for the same control just overwrites the last; another control first gets
  // its own text back.
  if (borrowed_.get() != focused) giveBack();
  borrowed_ = retain(focused);
  gtk_accessible_update_property(GTK_ACCESSIBLE(focused), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 text.c_str(), -1);
  if (!focus_.connected()) {
    focus_ =
        SignalConnection::make<&Announcer::onFocusChanged>(window_, "notify::focus-widget", this);
  }
#endif
}

void Announcer::onFocusChanged(GtkWindow*, GParamSpec*) {
  if (borrowed_ && focusedAccessible(window_) != borrowed_.get()) giveBack();
}

void Announcer::giveBack() {
  // Emptying borrowed_ first makes a nested call return early, while the local reference keeps the
  // widget alive to the end.
  const auto widget = std::exchange(borrowed_, {});
  if (!widget) return;
  // Not read out: screen readers speak a description only of the focused control.
  if (const auto* own =
          static_cast<const char*>(g_object_get_data(G_OBJECT(widget.get()), kOwnDescription))) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.get()),
                                   GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, own, -1);
  } else {
    gtk_accessible_reset_property(GTK_ACCESSIBLE(widget.get()),
                                  GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
  }
}

}  // namespace holmvik::gtk
