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
    }
  }
}

}  // namespace holmvik::gtk
