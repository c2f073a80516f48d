// The probe's commands: one named handler each, found in one table.

#include <webkit/webkit.h>

#include <functional>
#include <string_view>
#include <utility>

#include "Platform.h"
#include "TestProbe.h"
#include "TestProbeWidgets.h"
#include "TestProbeWindow.h"
#include "support/Activation.h"
#include "web/WebKitContext.h"
#include "web/WebView.h"
#include "window/MainWindow.h"
#include "window/WebChrome.h"

namespace holmvik::gtk {

using nlohmann::json;
using probe::error;
using probe::findWidget;
using probe::node;
using probe::toplevels;

namespace {

// A field of the wrong type counts as missing: with {"id": 7}, asking for "id" gives nullopt. The
// request must be an object, which handle() has checked.
std::optional<std::string> textField(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Pairs the word a client sends with a member function, so a new command needs both a handler with
// this signature and a row in kCommands. The string_view points at literals, which outlive the
// table.
struct Command {
  std::string_view name;
  void (TestProbe::*run)(const json& request, const TestProbe::Reply& reply);
};

// Plain answers from the app's state.
constexpr Command kCommands[] = {
    {"tree", &TestProbe::cmdTree},
    {"menu", &TestProbe::cmdMenu},
    {"state", &TestProbe::cmdState},
    {"eval", &TestProbe::cmdEval},
    {"activate", &TestProbe::cmdActivate},
    {"settext", &TestProbe::cmdSetText},
    {"panel", &TestProbe::cmdPanel},
    {"marks", &TestProbe::cmdMarks},
    {"mockcapture", &TestProbe::cmdMockCapture},
    {"notifications", &TestProbe::cmdNotifications},
    {"window", &TestProbe::cmdWindow},
    {"zoom", &TestProbe::cmdZoom},
    {"print-to-file", &TestProbe::cmdPrintToFile},
    {"action", &TestProbe::cmdAction},
    {"webviews", &TestProbe::cmdWebViews},
    {"quit", &TestProbe::cmdQuit},
    {"spelling", &TestProbe::cmdSpelling},
    {"closewindow", &TestProbe::cmdCloseWindow},
};

}  // namespace

// A line that is no usable command gets an error reply here; otherwise the matched handler takes
// over the duty to reply, and may do so after this function has returned.
void TestProbe::handle(const std::string& line, const Reply& reply) {
  // With the last argument false, bad JSON yields a discarded value instead of an exception. The
  // check below must test for the key before indexing, since operator[] on a const object requires
  // the key to exist.
  const json request = json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
      !request["cmd"].is_string()) {
    reply(error("expected a JSON object with \"cmd\""));
    return;
  }
  const std::string cmd = request["cmd"];
  // Noted before the command runs, so that a command which closes or replaces the page cannot hide
  // the view it started from, and "webviews" already counts the current one.
  noteShownWebView();
  for (const auto& command : kCommands) {
    // Names match exactly, including case, so "Tree" falls through to the unknown command error.
    if (command.name == cmd) return (this->*command.run)(request, reply);
  }
  reply(error("unknown command: " + cmd));
}

void TestProbe::cmdTree(const json&, const Reply& reply) {
  reply(tree());
}

void TestProbe::cmdMenu(const json&, const Reply& reply) {
  reply(menu());
}

void TestProbe::cmdState(const json&, const Reply& reply) {
  reply(state());
}

void TestProbe::cmdEval(const json& request, const Reply& reply) {
  const auto script = textField(request, "js");
  if (!script) return reply(error("missing \"js\""));
  // eval() takes its own copy of the reply, because the result arrives through a callback.
  eval(*script, reply);
}

void TestProbe::cmdActivate(const json& request, const Reply& reply) {
  const auto id = textField(request, "id");
  if (!id) return reply(error("missing \"id\""));
  // Only a missing id is an error; an id that names no usable widget comes back as "ok": false.
  reply(activate(*id));
}

void TestProbe::cmdSetText(const json& request, const Reply& reply) {
  const auto id = textField(request, "id");
  const auto value = textField(request, "text");
  // This tests for presence, not for content: an empty "text" is valid and clears the field.
  if (!id || !value) return reply(error("missing \"id\" or \"text\""));
  reply(setText(*id, *value));
}

// The whole request is checked before the panel is touched, so a malformed one leaves the panel
// open and can be sent again.
void TestProbe::cmdPanel(const json& request, const Reply& reply) {
  shell::ModalRegistry::Answer answer;
  const auto which = textField(request, "answer");
  if (!which || (*which != "ok" && *which != "cancel")) {
    return reply(error("\"answer\" must be \"ok\" or \"cancel\""));
  }
  answer.ok = *which == "ok";
  // Without a "text" field this stays empty, which keeps "no text given" apart from an empty text.
  answer.text = textField(request, "text");
  // Leaving the key out keeps the answer's default, while an empty array assigns an empty list of
  // paths.
  if (const auto files = request.find("files"); files != request.end()) {
    if (!files->is_array()) return reply(error("\"files\" must be an array"));
    std::vector<std::string> paths;
    for (const auto& file : *files) {
      if (!file.is_string()) return reply(error("\"files\" must hold strings"));
      paths.push_back(file.get<std::string>());
    }
    answer.files = std::move(paths);
  }
  // The "ok" here is the registry's own result for the front panel, not merely a sign that the
  // request was well formed.
  reply({{"ok", platform_.modals().answerFront(answer)}});
}

void TestProbe::cmdMarks(const json&, const Reply& reply) {
  json marks = json::object();
  // Unlike the sign-in mark below, this key is left out until the first frame has been painted.
  if (firstFrame_) marks["first-frame"] = *firstFrame_;
  // Null until taken: the key itself tells a client that this mark exists.
  marks["signin-shown"] = signInShown_ ? json(*signInShown_) : json(nullptr);
  reply(marks);
}

// Fake camera and microphone for the current web view, so that capture requests
// reach the app on machines without devices. Test builds only, like the probe.
void TestProbe::cmdMockCapture(const json&, const Reply& reply) {
  auto window = platform_.mainWindow();
  const auto view = window ? window->webView() : nullptr;
  // No window, no view and no widget all end in the same "ok": false, since each step passes null
  // on to the next.
  GtkWidget* widget = view ? WebKitContext::widgetOf(*view) : nullptr;
  if (!widget) return reply({{"ok", false}});
  // The settings object belongs to the view and is not released here. Nothing in this handler
  // turns the mock devices off again.
  webkit_settings_set_enable_mock_capture_devices(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)), TRUE);
  reply({{"ok", true}});
}

// Notifications and the window as the desktop sees them.
void TestProbe::cmdNotifications(const json&, const Reply& reply) {
  reply(notifications());
}

void TestProbe::cmdWindow(const json& request, const Reply& reply) {
  const auto action = textField(request, "do");
  // A missing or non-string "do" passes this check and becomes "none" below, which only reads the
  // window's state. Any other unknown word is refused.
  if (action && *action != "minimize" && *action != "close" && *action != "none") {
    return reply(error("\"do\" must be \"minimize\", \"close\" or \"none\""));
  }
  reply(window(action.value_or("none")));
}

// Zoom and printing around the web view.
void TestProbe::cmdZoom(const json&, const Reply& reply) {
  auto window = platform_.mainWindow();
  const auto view = window ? window->webView() : nullptr;
  // A missing window and a window without a web view give the same error.
  if (!view) return reply(error("no web view"));
  reply({{"zoom", view->pageZoom()}});
}

void TestProbe::cmdPrintToFile(const json& request, const Reply& reply) {
  const auto path = textField(request, "path");
  if (!path) return reply(error("missing \"path\""));
  auto window = platform_.mainWindow();
  WebChrome* chrome = window ? window->webChrome() : nullptr;
  if (!chrome) return reply(error("no web view"));
  // The callback holds its own copy of the reply and so stays usable if printing ends after this
  // handler has returned. A failure text becomes an error answer; no text means success.
  chrome->printToFile(*path, [reply](std::optional<std::string> failure) {
    reply(failure ? error(*failure) : json{{"ok", true}});
  });
}

// A menu command, as if chosen from the menu bar: "app.<action>".
void TestProbe::cmdAction(const json& request, const Reply& reply) {
  auto name = textField(request, "name");
  GActionGroup* actions = G_ACTION_GROUP(platform_.applicationBackend().gtkApplication());
  // "win.<name>": the main window's own actions (About).
  if (name && name->starts_with("win.")) {
    const auto window = platform_.mainWindow();
    if (!window) return reply(error("no window"));
    actions = G_ACTION_GROUP(window->gtkWindow());
    // The window's action group knows its actions by their bare names, so the four characters of
    // the prefix go: "win.about" is looked up as "about".
    name->erase(0, 4);
  }
  // A missing name ends up here too, as it skips the branch above and keeps the application's
  // group.
  if (!name || !g_action_group_has_action(actions, name->c_str())) {
    return reply(error("no such action"));
  }
  // Read before the activation, because the choice itself may change it. "ok" only says that the
  // action exists: a disabled one answers "ok": true with "enabled": false.
  const bool enabled = g_action_group_get_action_enabled(actions, name->c_str());
  // "query" only reads whether the menu offers it now.
  if (!request.value("query", false)) {
    // No parameter is passed, so this suits actions that take none.
    g_action_group_activate_action(actions, name->c_str(), nullptr);
  }
  json answer = {{"ok", true}, {"enabled", enabled}};
  // A check item's mark, as the menu shows it after the choice.
  if (GVariantPtr state{g_action_group_get_action_state(actions, name->c_str())};
      state && g_variant_is_of_type(state.get(), G_VARIANT_TYPE_BOOLEAN)) {
    answer["checked"] = static_cast<bool>(g_variant_get_boolean(state.get()));
  }
  reply(answer);
}

// How many of the web views the window has shown are still alive.
void TestProbe::cmdWebViews(const json&, const Reply& reply) {
  std::size_t alive = 0;
  // The list holds weak pointers, so keeping count does not itself keep a page alive. After three
  // views of which only the current one remains, the answer is "shown": 3, "alive": 1.
  for (const auto& view : shownWebViews_) alive += view.expired() ? 0 : 1;
  reply({{"shown", shownWebViews_.size()}, {"alive", alive}});
}

void TestProbe::cmdQuit(const json&, const Reply& reply) {
  // The reply goes out before quit() is called, so that the answer does not depend on what the
  // shutdown tears down.
  reply({{"ok", true}});
  platform_.application().quit();
}

// Spell checking and the window's close button.
void TestProbe::cmdSpelling(const json&, const Reply& reply) {
  reply({{"languages", WebKitContext::spellCheckingLanguages()}});
}

void TestProbe::cmdCloseWindow(const json&, const Reply& reply) {
  const auto window = platform_.mainWindow();
  if (!window) return reply(error("no main window"));
  // What the window manager's close button does.
  gtk_window_close(window->gtkWindow());
  // This confirms that closing was requested, not that the window is gone: a close-request handler
  // can keep it.
  reply({{"ok", true}});
}

json TestProbe::tree() const {
  json windows = json::array();
  for (GtkWidget* window : toplevels()) {
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    // An untitled window gives a null title, which must become an empty string before it reaches
    // the JSON. The window is also passed as its own reference, so all bounds below it are
    // relative to it.
    windows.push_back({{"title", title ? title : ""},
                       {"visible", static_cast<bool>(gtk_widget_get_visible(window))},
                       {"width", gtk_widget_get_width(window)},
                       {"height", gtk_widget_get_height(window)},
                       {"root", node(window, window)}});
  }
  return {{"windows", windows}};
}

json TestProbe::menu() const {
  json menus = json::array();
  for (const auto& submenu : platform_.applicationBackend().mainMenu().menus) {
    json items = json::array();
    for (const auto& item : submenu.items) {
      items.push_back({{"title", item.title},
                       {"accel", ApplicationBackend::accelerator(item)},
                       {"separator", item.isSeparator()}});
    }
    menus.push_back({{"title", ApplicationBackend::displayedTitle(submenu)}, {"items", items}});
  }
  // The primary menu's entries in order, its sections' entries one after another;
  // "zoom" stands for the zoom row.
  json primary = json::array();
  // A std::function rather than a plain lambda, because it calls itself for nested sections.
  // Sections holding [A, zoom] and [B] come out as one flat list: A, zoom, B.
  const std::function<void(GMenuModel*)> collect = [&](GMenuModel* model) {
    // An item without a section link leads to a call with a null model, and the test for it here
    // ends the recursion.
    for (int i = 0; model && i < g_menu_model_get_n_items(model); ++i) {
      // Each item adds at most one text: its label if it has one, otherwise its "custom" name. The
      // item's own text comes before the entries of its section.
      for (const char* attribute : {G_MENU_ATTRIBUTE_LABEL, "custom"}) {
        char* raw = nullptr;
        if (!g_menu_model_get_item_attribute(model, i, attribute, "s", &raw)) continue;
        // The attribute lookup hands over an allocated string, which this wrapper frees once the
        // text has been copied into the list.
        const GChars text(raw);
        primary.push_back(text.get());
        break;
      }
      GRef<GMenuModel> section(g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION));
      collect(section.get());
    }
  };
  if (const auto window = platform_.mainWindow()) collect(window->primaryMenu());
  return {{"menus", menus}, {"primary", primary}};
}

void TestProbe::noteShownWebView() {
  const auto window = platform_.mainWindow();
  const auto& view = window ? window->webView() : nullptr;
  if (!view) return;
  for (const auto& seen : shownWebViews_) {
    // Neither pointer ordering before the other means that both share one control block, thus one
    // view. This also works for expired entries, and a new view at a reused address is not
    // mistaken for an old one.
    if (!seen.owner_before(view) && !view.owner_before(seen)) return;
  }
  // Expired entries are kept on purpose, as the size of the list is the "shown" count.
  shownWebViews_.push_back(view);
}

json TestProbe::state() const {
  // These defaults stand when there is no main window. The "active" key is added only with a
  // window, and "healing" only with a web view of this shell's own type.
  json answer = {{"url", nullptr}, {"screen", "none"}, {"modal", nullptr}};
  if (auto window = platform_.mainWindow()) {
    switch (window->screen()) {
      case MainWindow::Screen::start:
        answer["screen"] = "start";
        break;
      case MainWindow::Screen::web:
        answer["screen"] = "web";
        break;
      case MainWindow::Screen::none:
        break;
    }
    if (const auto& view = window->webView()) {
      if (auto url = view->url()) answer["url"] = *url;
      // The healing counters belong to the concrete class, not to the platform interface, hence
      // the cast. Any other implementation simply leaves the key out.
      if (const auto* shown = dynamic_cast<const WebView*>(view.get())) {
        const auto healing = shown->healingCount();
        answer["healing"] = {{"events", healing.events},
                             {"reloads", healing.reloads},
                             {"failureShown", healing.failureShown}};
      }
    }
    // Whether the display gave the window the keyboard focus.
    answer["active"] = gtk_window_is_active(window->gtkWindow()) != FALSE;
  }
  if (auto title = platform_.modals().frontTitle()) answer["modal"] = *title;
  // The engine's renderer as the app left it for the engine to read.
  const char* dmabufOff = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  // Null means that the variable is unset; a variable set to nothing shows as an empty string.
  answer["disableDmabufRenderer"] = dmabufOff ? json(dmabufOff) : json(nullptr);
  // Merges the window's keys into the same flat object, where a key of the same name would replace
  // the one set above.
  answer.update(windowProbeState(platform_));
  return answer;
}

json TestProbe::activate(const std::string& id) const {
  GtkWidget* widget = findWidget(id);
  // Refuses what a user could not press: a widget that is absent, greyed out or not on screen.
  if (!widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_get_mapped(widget)) {
    return {{"ok", false}};
  }
  // Signals directly: GtkButton's own activation waits for a press animation.
  if (GTK_IS_BUTTON(widget)) {
    g_signal_emit_by_name(widget, "clicked");
  } else if (GTK_IS_ENTRY(widget)) {
    // The same signal that pressing Enter in the field sends, so the form's submit handler runs.
    g_signal_emit_by_name(widget, "activate");
  } else if (!gtk_widget_activate(widget)) {
    return {{"ok", false}};
  }
  return {{"ok", true}};
}

json TestProbe::setText(const std::string& id, const std::string& text) const {
  GtkWidget* widget = findWidget(id);
  // Unlike activate(), this does not ask for a mapped widget, so a field on a hidden page can be
  // filled in advance.
  if (!widget || !GTK_IS_EDITABLE(widget) || !gtk_widget_is_sensitive(widget))
    return {{"ok", false}};
  // Replaces the whole text, and handlers of the field's "changed" signal run as they would for
  // typing.
  gtk_editable_set_text(GTK_EDITABLE(widget), text.c_str());
  return {{"ok", true}};
}

json TestProbe::notifications() const {
  const auto& center = platform_.notificationBackend();
  json answer = {{"identifiers", center.trackedIdentifiers()},
                 {"onServer", center.trackedOnServer()},
                 {"app", nullptr}};
  // The hook is empty until the process entry sets it; until then "app" stays null.
  if (appNotifications) answer["app"] = appNotifications();
  return answer;
}

json TestProbe::window(const std::string& action) const {
  auto main = platform_.mainWindow();
  if (!main) return error("no main window");
  GtkWindow* gtkWindow = main->gtkWindow();
  // This only asks the desktop, which may act later, so the answer below can still say
  // "minimized": false. Asking again with "none" reads the later state.
  if (action == "minimize") gtk_window_minimize(gtkWindow);
  // The window's own close path: the app decides, and closing hides it.
  if (action == "close") gtk_window_close(gtkWindow);
  bool minimized = false;
  // A window that has not been realized has no surface and counts as not minimized.
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
      surface && GDK_IS_TOPLEVEL(surface)) {
    // The state is a set of flags, so the one bit is masked out; a window may be focused or
    // maximized at the same time.
    minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  }
  return {{"visible", gtk_widget_get_visible(GTK_WIDGET(gtkWindow)) != FALSE},
          {"minimized", minimized},
          {"active", gtk_window_is_active(gtkWindow) != FALSE},
          {"token", lastPresentationToken()}};
}

void TestProbe::eval(const std::string& script, Reply reply) {
  auto window = platform_.mainWindow();
  const auto view = window ? window->webView() : nullptr;
  if (!view) {
    // Keeps the same two keys as a finished evaluation, so a client reads both cases alike.
    reply({{"result", nullptr}, {"error", "no web view"}});
    return;
  }
  // The reply moves into the callback, which then owns it until the script's outcome is known.
  WebKitContext::evaluateForProbe(*view, script,
                                  [reply = std::move(reply)](std::optional<std::string> result,
                                                             std::optional<std::string> failure) {
                                    json answer = {{"result", nullptr}, {"error", nullptr}};
                                    if (result) answer["result"] = *result;
                                    if (failure) answer["error"] = *failure;
                                    reply(answer);
                                  });
}

}  // namespace holmvik::gtk
