/*
 * Describes the live GTK widget tree as JSON and finds widgets in it by name. Both jobs walk from
 * the toplevel windows down through first-child and next-sibling links and share one notion of a
 * widget's id. The pointers handed out are borrowed from GTK, so callers should use them at once
 * and not keep them.
 */
#include "TestProbeWidgets.h"

#include "support/ObjectRef.h"

namespace holmvik::gtk::probe {

using nlohmann::json;

namespace {

std::string widgetId(GtkWidget* widget) {
  const char* name = gtk_widget_get_name(widget);
  // GTK answers the type name for widgets that were never named.
  if (!name || g_strcmp0(name, G_OBJECT_TYPE_NAME(widget)) == 0) return {};
  return name;
}

std::string widgetText(GtkWidget* widget) {
  const char* text = nullptr;
  if (GTK_IS_LABEL(widget)) {
    text = gtk_label_get_text(GTK_LABEL(widget));
  } else if (GTK_IS_BUTTON(widget)) {
    // The label is null for a button with a custom child; the return below turns that into an
    // empty string.
    text = gtk_button_get_label(GTK_BUTTON(widget));
  } else if (GTK_IS_EDITABLE(widget)) {
    text = gtk_editable_get_text(GTK_EDITABLE(widget));
  }
  return text ? text : "";
}

bool hasFocus(GtkWidget* widget) {
  if (gtk_widget_is_focus(widget)) return true;
  // An entry passes the keyboard focus to an inner text widget, its delegate, so the entry itself
  // would report no focus.
  if (GTK_IS_ENTRY(widget) || GTK_IS_SEARCH_ENTRY(widget)) {
    GtkEditable* delegate = gtk_editable_get_delegate(GTK_EDITABLE(widget));
    return delegate && gtk_widget_is_focus(GTK_WIDGET(delegate));
  }
  return false;
}

}  // namespace

json node(GtkWidget* widget, GtkWidget* window) {
  json classes = json::array();
  if (GStrv names{gtk_widget_get_css_classes(widget)}) {
    for (char** c = names.get(); *c; ++c) classes.push_back(*c);
  }
  graphene_rect_t bounds;
  // Bounds cannot always be computed, and the rectangle must not be read uninitialized then.
  if (!gtk_widget_compute_bounds(widget, window, &bounds)) graphene_rect_init(&bounds, 0, 0, 0, 0);
  json children = json::array();
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    children.push_back(node(child, window));
  }
  const char* placeholder =
      GTK_IS_ENTRY(widget) ? gtk_entry_get_placeholder_text(GTK_ENTRY(widget)) : nullptr;
  // "visible" means mapped, so a widget inside a hidden parent reports false. Bounds are cut to
  // whole pixels: 10.7 becomes 10.
  return {{"type", G_OBJECT_TYPE_NAME(widget)},
          {"id", widgetId(widget)},
          {"text", widgetText(widget)},
          {"placeholder", placeholder ? placeholder : ""},
          {"sensitive", static_cast<bool>(gtk_widget_is_sensitive(widget))},
          {"visible", static_cast<bool>(gtk_widget_get_mapped(widget))},
          {"direction", gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL ? "rtl" : "ltr"},
          {"classes", classes},
          {"x", static_cast<int>(bounds.origin.x)},
          {"y", static_cast<int>(bounds.origin.y)},
          {"width", static_cast<int>(bounds.size.width)},
          {"height", static_cast<int>(bounds.size.height)},
          {"focus", hasFocus(widget)},
          {"children", children}};
}

std::vector<GtkWidget*> toplevels() {
  std::vector<GtkWidget*> windows;
  GListModel* list = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    GRef<GtkWidget> window(GTK_WIDGET(g_list_model_get_item(list, i)));
    // The reference ends with this round; GTK's own toplevel list keeps the window alive.
    windows.push_back(window.get());
  }
  return windows;
}

GtkWidget* findNamed(GtkWidget* widget, const std::string& id) {
  // Depth first, starting with the widget itself, so a parent wins over a descendant of the same
  // name.
  if (widgetId(widget) == id) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findNamed(child, id)) return found;
  }
  return nullptr;
}

GtkWidget* findWidget(const std::string& id) {
  GtkWidget* hidden = nullptr;
  for (GtkWidget* window : toplevels()) {
    if (GtkWidget* found = findNamed(window, id)) {
      // Only the first match in each window is weighed. A mapped one ends the search; the first
      // unmapped one is kept as a fallback.
      if (gtk_widget_get_mapped(found)) return found;
      if (!hidden) hidden = found;
    }
  }
  return hidden;
}

json error(const std::string& message) {
  return {{"error", message}};
}

}  // namespace holmvik::gtk::probe
