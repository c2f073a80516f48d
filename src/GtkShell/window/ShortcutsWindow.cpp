/*
 * Turns a menu model and the application's accelerators into GtkBuilder text, has GTK build a
 * shortcuts window from it, and presents that window when a window action is activated. The text
 * is put together once, in the constructor: titled sections become groups and their entries with
 * accelerators become rows. The entries' accelerators must therefore be set on the application
 * before construction; later changes do not reach the window.
 */
#include "window/ShortcutsWindow.h"

#include <string>

#include "support/ObjectRef.h"

namespace holmvik::gtk {
namespace {

constexpr const char* kShowAction = "win.show-help-overlay";

// GtkBuilder aborts the program on text it cannot parse, so no title goes in raw. Accelerators
// need this too: their modifiers stand in angle brackets.
std::string escaped(const std::string& text) {
  GChars escaped(g_markup_escape_text(text.c_str(), -1));
  return escaped.get();
}

std::string stringAttribute(GMenuModel* model, int index, const char* name) {
  GChars value;
  char* raw = nullptr;
  if (g_menu_model_get_item_attribute(model, index, name, "s", &raw)) value.reset(raw);
  return value ? value.get() : "";
}

// The action's shortcuts as GtkShortcutsShortcut shows them, the keypad's
// doubles left out.
std::string acceleratorsOf(GtkApplication* application, const std::string& action) {
  const GStrv accels(gtk_application_get_accels_for_action(application, action.c_str()));
  std::string joined;
  for (char** accel = accels.get(); accel && *accel; ++accel) {
    // Of "<Control>plus" and "<Control>KP_Add" only the first is kept; an action with keypad
    // accelerators alone gives an empty string and so gets no row.
    if (std::string(*accel).find("KP_") != std::string::npos) continue;
    if (!joined.empty()) joined += ' ';
    joined += *accel;
  }
  return joined;
}

std::string shortcut(const std::string& title, const std::string& accelerator) {
  return "<child><object class=\"GtkShortcutsShortcut\"><property name=\"title\">" +
         escaped(title) + "</property><property name=\"accelerator\">" + escaped(accelerator) +
         "</property></object></child>";
}

// One group per section that has a shortcut: the menus' titled sections, with the
// untitled runs after them joining the group before.
std::string groups(GtkApplication* application, GMenuModel* entries, const std::string& title) {
  std::string xml;
  // The group being filled, without its closing tags until flush() moves it to xml. Sections
  // titled File, untitled and Edit give two groups, the first with the rows of File and the
  // untitled one.
  std::string open;
  const auto flush = [&] {
    if (!open.empty()) xml += open + "</object></child>";
    open.clear();
  };
  bool first = true;
  for (int i = 0; i < g_menu_model_get_n_items(entries); ++i) {
    GRef<GMenuModel> section(g_menu_model_get_item_link(entries, i, G_MENU_LINK_SECTION));
    if (!section) continue;
    const std::string heading = stringAttribute(entries, i, G_MENU_ATTRIBUTE_LABEL);
    std::string rows;
    for (int j = 0; j < g_menu_model_get_n_items(section.get()); ++j) {
      const std::string action = stringAttribute(section.get(), j, G_MENU_ATTRIBUTE_ACTION);
      const std::string accels = action.empty() ? "" : acceleratorsOf(application, action);
      if (!accels.empty()) {
        rows += shortcut(stringAttribute(section.get(), j, G_MENU_ATTRIBUTE_LABEL), accels);
      }
    }
    if (!heading.empty()) {
      flush();
      open = "<child><object class=\"GtkShortcutsGroup\"><property name=\"title\">" +
             escaped(heading) + "</property>";
      if (first) open += shortcut(title, "<Control>question");
      first = false;
    }
    open += rows;
  }
  flush();
  return xml;
}

}  // namespace

ShortcutsWindow::ShortcutsWindow(GtkApplication* application, GtkWindow* parent,
                                 GMenuModel* entries, const std::string& title)
    : parent_(parent), action_(g_simple_action_new(kAction, nullptr)) {
  const char* accels[] = {"<Control>question", nullptr};
  gtk_application_set_accels_for_action(application, kShowAction, accels);
  activated_ = SignalConnection::make<&ShortcutsWindow::onShow>(action_.get(), "activate", this);
  // The parent must also be a GActionMap, as a GtkApplicationWindow is.
  g_action_map_add_action(G_ACTION_MAP(parent), G_ACTION(action_.get()));
  // Without entries the action and its accelerator still exist, but window_ stays null and
  // onShow() does nothing.
  if (!entries) return;
  const std::string xml =
      "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">"
      "<property name=\"modal\">1</property><property name=\"hide-on-close\">1</property>"
      "<property name=\"title\">" +
      escaped(title) +
      "</property><child><object class=\"GtkShortcutsSection\">"
      "<property name=\"section-name\">shortcuts</property>"
      "<property name=\"max-height\">14</property>" +
      groups(application, entries, title) + "</object></child></object></interface>";
  GRef<GtkBuilder> builder(gtk_builder_new_from_string(xml.c_str(), -1));
  GObject* window = gtk_builder_get_object(builder.get(), "shortcuts");
  if (!GTK_IS_WINDOW(window)) return;
  // The builder's own reference ends with this scope.
  window_ = retain(GTK_WIDGET(window));
  gtk_widget_set_name(window_.get(), "shortcuts-window");
}

// The parent's action map holds its own reference to the action, which can outlive this object, so
// the handler goes first. Dropping window_ alone would not close the window: GTK keeps a toplevel
// until it is destroyed.
ShortcutsWindow::~ShortcutsWindow() {
  activated_.disconnect();
  if (window_) gtk_window_destroy(GTK_WINDOW(window_.get()));
}

void ShortcutsWindow::onShow(GSimpleAction*, GVariant*) {
  if (!window_) return;
  gtk_window_set_transient_for(GTK_WINDOW(window_.get()), parent_);
  gtk_window_present(GTK_WINDOW(window_.get()));
}

}  // namespace holmvik::gtk
