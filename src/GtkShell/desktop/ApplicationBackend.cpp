/*
 * Turns a platform menu description into named actions, menu models and keyboard accelerators on a
 * GtkApplication, and carries out what the user picks. setMainMenu registers an action for each
 * entry of kAllActions, whether or not the menu shows it. An activation reaches onAction, which
 * recovers the MenuAction stored on the action object and passes it to perform. From there it goes
 * to the menu handler, to the active window, to quit, or through performOnFocus to the focused
 * widget. Check marks live in the action state, so setChecked has an effect only after setMainMenu
 * has run.
 */
#include "desktop/ApplicationBackend.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <map>
#include <vector>

#include "MacCore/HttpSession.h"
#include "ShellCore/Mnemonic.h"
#include "support/Activation.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

using platform::MenuAction;

namespace {

// The bus daemon answers at once; this only bounds a broken bus.
constexpr int kReleaseNameTimeoutMs = 500;

// Registration, accelerator setup and removal all loop over this list. A MenuAction left out would
// get no action on the application, and a menu entry for it would have nothing to activate.
constexpr MenuAction kAllActions[] = {
    MenuAction::changeCompany, MenuAction::reload,
    MenuAction::zoomIn,        MenuAction::zoomOut,
    MenuAction::actualSize,    MenuAction::hide,
    MenuAction::terminate,     MenuAction::undo,
    MenuAction::redo,          MenuAction::cut,
    MenuAction::copy,          MenuAction::paste,
    MenuAction::selectAll,     MenuAction::toggleFullScreen,
    MenuAction::performClose,  MenuAction::performMiniaturize,
    MenuAction::find,          MenuAction::print,
    MenuAction::openInBrowser, MenuAction::startAtLogin,
};

// Null when the application has no window, so callers test the result before using it.
GtkWindow* activeWindow(GtkApplication* application) {
  return gtk_application_get_active_window(application);
}

}  // namespace

// Both menu models exist from the start but stay empty until setMainMenu fills them.
ApplicationBackend::ApplicationBackend(GtkApplication* application)
    : application_(application), menuModel_(g_menu_new()), allEntries_(g_menu_new()) {}

ApplicationBackend::~ApplicationBackend() {
  // The handlers carry a pointer to this object, so they are disconnected before the actions go;
  // the application itself may live on.
  actionSignals_.clear();
  for (MenuAction action : kAllActions) {
    g_action_map_remove_action(G_ACTION_MAP(application_), actionName(action));
  }
}

// Gives the bare name used in the application's action map. Menu entries and accelerators refer to
// the same action with the "app." prefix, as in "app.reload".
const char* ApplicationBackend::actionName(MenuAction action) {
  switch (action) {
    case MenuAction::changeCompany:
      return "change-company";
    case MenuAction::reload:
      return "reload";
    case MenuAction::hide:
      return "hide";
    case MenuAction::terminate:
      return "quit";
    case MenuAction::undo:
      return "undo";
    case MenuAction::redo:
      return "redo";
    case MenuAction::cut:
      return "cut";
    case MenuAction::copy:
      return "copy";
    case MenuAction::paste:
      return "paste";
    case MenuAction::selectAll:
      return "select-all";
    case MenuAction::toggleFullScreen:
      return "toggle-fullscreen";
    case MenuAction::performClose:
      return "close-window";
    case MenuAction::performMiniaturize:
      return "minimize";
    case MenuAction::zoomIn:
      return "zoom-in";
    case MenuAction::zoomOut:
      return "zoom-out";
    case MenuAction::actualSize:
      return "zoom-reset";
    case MenuAction::find:
      return "find";
    case MenuAction::print:
      return "print";
    case MenuAction::openInBrowser:
      return "open-in-browser";
    case MenuAction::startAtLogin:
      return "start-at-login";
  }
  return "reload";
}

// Builds a GTK accelerator string, or an empty one when the item has no usable key. Command
// becomes Control and control becomes Super: command and shift with "+" give
// "<Control><Shift>plus".
std::string ApplicationBackend::accelerator(const platform::MenuItem& item) {
  if (item.isSeparator() || item.key.empty()) return {};
  using platform::Modifier;
  std::string accel;
  if (platform::has(item.modifiers, Modifier::command)) accel += "<Control>";
  if (platform::has(item.modifiers, Modifier::shift)) accel += "<Shift>";
  if (platform::has(item.modifiers, Modifier::control)) accel += "<Super>";
  // Punctuation key equivalents by their key names.
  if (item.key == "+") {
    accel += "plus";
  } else if (item.key == "-") {
    accel += "minus";
  } else {
    accel += item.key;
  }
  // Reject what GTK cannot parse rather than install a broken accelerator.
  guint key = 0;
  GdkModifierType mods{};
  if (!gtk_accelerator_parse(accel.c_str(), &key, &mods)) return {};
  return accel;
}

// An untitled menu is shown under the application's name, with a fixed text if GLib has none.
std::string ApplicationBackend::displayedTitle(const platform::Menu& menu) {
  if (!menu.title.empty()) return menu.title;
  const char* name = g_get_application_name();
  return name ? name : "Holmvik";
}

// May be called again to replace the menu: the old connections are dropped, actions of the same
// name are replaced, and the models and accelerators are rebuilt.
void ApplicationBackend::setMainMenu(const platform::MainMenu& menu,
                                     std::function<void(MenuAction)> handler) {
  menu_ = menu;
  menuHandler_ = std::move(handler);

  actionSignals_.clear();
  std::vector<MenuAction> checkable;
  for (const auto& submenu : menu.menus) {
    for (const auto& item : submenu.items) {
      // One checkable item is enough to make its action stateful, even if another item with the
      // same action is not checkable.
      if (item.checkable && item.action) checkable.push_back(*item.action);
    }
  }
  for (MenuAction action : kAllActions) {
    // A check item is a boolean state, which the menu shows as a check mark;
    // only setChecked changes it.
    const bool stateful = std::find(checkable.begin(), checkable.end(), action) != checkable.end();
    // The state starts as false on each rebuild, so check marks have to be set again through
    // setChecked after a new menu is installed.
    GRef<GSimpleAction> gaction(stateful
                                    ? g_simple_action_new_stateful(actionName(action), nullptr,
                                                                   g_variant_new_boolean(FALSE))
                                    : g_simple_action_new(actionName(action), nullptr));
    g_object_set_data(G_OBJECT(gaction.get()), "holmvik-action",
                      GINT_TO_POINTER(static_cast<int>(action)));
    // With a handler connected to "activate", GSimpleAction skips its default toggling of a
    // boolean state, so a click alone does not move the check mark.
    actionSignals_.push_back(
        SignalConnection::make<&ApplicationBackend::onAction>(gaction.get(), "activate", this));
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(gaction.get()));
  }

  // Every menu, as the Keyboard Shortcuts window lists them: each run of entries
  // between separators a section, the first of each menu titled with the menu's
  // title (but for the application's own menu). The primary menu is the short one.
  fillPrimaryMenu(menuModel_.get(), menu, windowEntries_);
  GMenu* primary = allEntries_.get();
  // The model is emptied rather than replaced, so anything already bound to it sees the new
  // entries.
  g_menu_remove_all(primary);
  std::map<MenuAction, std::vector<std::string>> accels;
  for (const auto& submenu : menu.menus) {
    std::string title = shell::withoutMnemonics(displayedTitle(submenu));
    GRef<GMenu> section(g_menu_new());
    // Ends the current run of entries. Empty runs are skipped, so doubled or trailing separators
    // leave no blank section, and the title is cleared after its first use. A menu "File" with A,
    // B, separator, separator, C gives a section "File" with A and B, then an untitled one with C.
    const auto close = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
      g_menu_append_section(primary, title.empty() ? nullptr : title.c_str(),
                            G_MENU_MODEL(section.get()));
      section.reset(g_menu_new());
      title.clear();
    };
    for (const auto& item : submenu.items) {
      if (item.isSeparator()) {
        close();
        continue;
      }
      const std::string detailed = std::string("app.") + actionName(*item.action);
      g_menu_append(section.get(), shell::withoutMnemonics(item.title).c_str(), detailed.c_str());
      const std::string accel = accelerator(item);
      // One action may appear in several menus; its accelerators gather here in menu order.
      if (!accel.empty()) accels[*item.action].push_back(accel);
    }
    // GTK keeps no window list of its own to append to a Windows menu.
    close();
  }
  // Full screen also answers the usual Linux key, and the menu shows that one.
  if (accels.count(MenuAction::toggleFullScreen)) {
    // An action is in the map only if one of its items had a usable key, so these extra keys are
    // not added for the others. An item key of "<Control><Super>f" ends up second, after F11.
    auto& keys = accels[MenuAction::toggleFullScreen];
    keys.insert(keys.begin(), "F11");
  }
  // Zoom also answers the keypad, and Ctrl+= where "+" needs Shift.
  if (accels.count(MenuAction::zoomIn)) {
    accels[MenuAction::zoomIn].push_back("<Control>equal");
    accels[MenuAction::zoomIn].push_back("<Control>KP_Add");
  }
  if (accels.count(MenuAction::zoomOut))
    accels[MenuAction::zoomOut].push_back("<Control>KP_Subtract");
  if (accels.count(MenuAction::actualSize))
    accels[MenuAction::actualSize].push_back("<Control>KP_0");

  for (MenuAction action : kAllActions) {
    const std::string detailed = std::string("app.") + actionName(action);
    std::vector<const char*> list;
    // These pointers borrow from the strings in accels, which must stay unchanged until the call
    // below has read them.
    for (const auto& accel : accels[action]) list.push_back(accel.c_str());
    // GTK expects a null-terminated list. For an action without keys the list is just this null,
    // which clears accelerators left by an earlier menu.
    list.push_back(nullptr);
    gtk_application_set_accels_for_action(application_, detailed.c_str(), list.data());
  }
}

void ApplicationBackend::setChecked(MenuAction action, bool checked) {
  GAction* entry = g_action_map_lookup_action(G_ACTION_MAP(application_), actionName(action));
  // Ignores an action that is not registered yet or was created without a state, since setting a
  // state on a stateless action is an error in GLib.
  if (!G_IS_SIMPLE_ACTION(entry) || !g_action_get_state_type(entry)) return;
  g_simple_action_set_state(G_SIMPLE_ACTION(entry), g_variant_new_boolean(checked));
}

void ApplicationBackend::setReopenHandler(std::function<void()> handler) {
  reopenHandler_ = std::move(handler);
}

// A hidden window is left alone here, whereas reopen without a handler presents the active window
// without that test.
void ApplicationBackend::activate() {
  // Linux has no application-wide activation: bring the visible window up.
  if (GtkWindow* window = activeWindow(application_);
      window && gtk_widget_get_visible(GTK_WIDGET(window))) {
    presentWindow(window);
  }
}

// The order matters: first the bus name is released, then transfers are aborted, and last the main
// loop is told to end.
void ApplicationBackend::quit() {
  GApplication* application = G_APPLICATION(application_);
  // The single-instance name goes at once, not when the process has wound
  // down: a launch right after Quit starts a new instance with a window.
  const char* id = g_application_get_application_id(application);
  if (GDBusConnection* bus = g_application_get_dbus_connection(application); bus && id) {
    // This blocks for at most kReleaseNameTimeoutMs. The reply and any error are ignored, so
    // quitting goes on even if the release fails.
    GVariantPtr released(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kReleaseNameTimeoutMs, nullptr, nullptr));
  }
  // Transfers waiting on the network would hold up the background threads
  // that the shutdown joins.
  abortAllTransfers();
  // Ends the main loop directly, without sending the windows a close request.
  g_application_quit(application);
}

// A set handler takes over completely; the active window is presented only when there is none.
// With neither, nothing happens.
void ApplicationBackend::reopen() {
  if (reopenHandler_) {
    reopenHandler_();
  } else if (GtkWindow* window = activeWindow(application_)) {
    presentWindow(window);
  }
}

// One handler serves all actions: the MenuAction comes from the data setMainMenu attached to the
// object, not from its name.
void ApplicationBackend::onAction(GSimpleAction* action, GVariant*) {
  perform(static_cast<MenuAction>(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(action), "holmvik-action"))));
}

// The active window is looked up afresh for each action and may be null, in which case the window
// actions do nothing.
void ApplicationBackend::perform(MenuAction action) {
  GtkWindow* window = activeWindow(application_);
  switch (action) {
    case MenuAction::changeCompany:
    case MenuAction::reload:
    case MenuAction::zoomIn:
    case MenuAction::zoomOut:
    case MenuAction::actualSize:
    case MenuAction::openInBrowser:
    case MenuAction::startAtLogin:
      if (menuHandler_) menuHandler_(action);
      return;
    case MenuAction::find:
    case MenuAction::print:
      // The main window carries these while it shows a web view.
      if (window) {
        gtk_widget_activate_action(GTK_WIDGET(window),
                                   action == MenuAction::find ? "web.find" : "web.print", nullptr);
      }
      return;
    case MenuAction::terminate:
      quit();
      return;
    case MenuAction::hide:
      // No desktop-wide "hide application" on Linux: minimise the window.
    case MenuAction::performMiniaturize:
      if (window) gtk_window_minimize(window);
      return;
    case MenuAction::toggleFullScreen:
      if (!window) return;
      // Asks the window for its present state instead of keeping a flag, so the toggle stays right
      // when full screen was changed by other means.
      if (gtk_window_is_fullscreen(window)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      return;
    case MenuAction::performClose:
      // The window's close path: its close-request handler decides.
      if (window) gtk_window_close(window);
      return;
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::paste:
    case MenuAction::selectAll:
      performOnFocus(action);
      return;
  }
}

// Sends an editing action to the widget from editTarget_ if that yields one, otherwise to the
// active window's focus widget. With neither, the request is dropped.
void ApplicationBackend::performOnFocus(MenuAction action) {
  GtkWindow* window = activeWindow(application_);
  GtkWidget* focus = editTarget_ ? editTarget_() : nullptr;
  if (!focus && window) focus = gtk_window_get_focus(window);
  if (!focus) return;

  // The focus may sit on a widget inside a web view, so the ancestors are searched too. The
  // nearest web view gets the command through WebKit's editing interface, and the widget actions
  // below are not tried.
  for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
    if (WEBKIT_IS_WEB_VIEW(w)) {
      const char* command = nullptr;
      switch (action) {
        case MenuAction::undo:
          command = WEBKIT_EDITING_COMMAND_UNDO;
          break;
        case MenuAction::redo:
          command = WEBKIT_EDITING_COMMAND_REDO;
          break;
        case MenuAction::cut:
          command = WEBKIT_EDITING_COMMAND_CUT;
          break;
        case MenuAction::copy:
          command = WEBKIT_EDITING_COMMAND_COPY;
          break;
        case MenuAction::paste:
          command = WEBKIT_EDITING_COMMAND_PASTE;
          break;
        case MenuAction::selectAll:
          command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
          break;
        default:
          return;
      }
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(w), command);
      return;
    }
  }

  // Outside a web view, the action goes by the names that GTK's own text widgets install.
  const char* name = nullptr;
  switch (action) {
    case MenuAction::undo:
      name = "text.undo";
      break;
    case MenuAction::redo:
      name = "text.redo";
      break;
    case MenuAction::cut:
      name = "clipboard.cut";
      break;
    case MenuAction::copy:
      name = "clipboard.copy";
      break;
    case MenuAction::paste:
      name = "clipboard.paste";
      break;
    case MenuAction::selectAll:
      name = "selection.select-all";
      break;
    default:
      return;
  }
  // Looks the action up on the focused widget and its ancestors; widgets
  // without it simply ignore the request.
  gtk_widget_activate_action(focus, name, nullptr);
}

}  // namespace holmvik::gtk
