#include "web/WebViewHelperWidgets.h"

namespace holmvik::gtk {

WebViewHelperWidgets::WebViewHelperWidgets(WebKitWebView* view)
    : mapped_(SignalConnection::make<&WebViewHelperWidgets::onMap>(view, "map", this)) {}

void WebViewHelperWidgets::onMap(GtkWidget* view) {
  // The app never places widgets into a web view, and the engine's other children
  // (its dialogs, the emoji chooser, the inspector) are no text views: each is
  // something a user operates, so it stays.
  for (GtkWidget* child = gtk_widget_get_first_child(view); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_TEXT_VIEW(child)) {
      gtk_accessible_update_state(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
      // Out of the focus chain too: Tab past the page's last link would land in it,
      // unseen, and stay there (Tab typing tab characters). The engine hands it key
      // presses itself and never needs it focused.
      gtk_widget_set_focusable(child, FALSE);
      gtk_widget_set_can_focus(child, FALSE);
    }
  }
}

}  // namespace holmvik::gtk
