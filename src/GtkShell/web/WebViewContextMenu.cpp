#include "web/WebView.h"

namespace holmvik::gtk {

// The primary menu holds no editing entries: in a text field of the page they are
// in its context menu, beside the engine's Cut, Copy, Paste and Select All, and on
// their keys. Undo and Redo are the app's actions, so they act where the app's do.
// Their titles stay English in every language, as the menus' editing entries do.
gboolean WebView::onContextMenu(WebKitWebView* view, WebKitContextMenu* menu,
                                WebKitHitTestResult* hit) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return FALSE;
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  GtkApplication* application =
      GTK_IS_WINDOW(root) ? gtk_window_get_application(GTK_WINDOW(root)) : nullptr;
  if (!application) return FALSE;
  GAction* undo = g_action_map_lookup_action(G_ACTION_MAP(application), "undo");
  GAction* redo = g_action_map_lookup_action(G_ACTION_MAP(application), "redo");
  if (!undo || !redo) return FALSE;
  // Prepended in reverse: Undo, Redo, a separator, then the engine's entries.
  webkit_context_menu_prepend(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_prepend(menu,
                              webkit_context_menu_item_new_from_gaction(redo, "Redo", nullptr));
  webkit_context_menu_prepend(menu,
                              webkit_context_menu_item_new_from_gaction(undo, "Undo", nullptr));
  return FALSE;
}

}  // namespace holmvik::gtk
