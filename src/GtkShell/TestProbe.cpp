/*
 * Lets a client on a Unix socket inspect and drive the running app with JSON commands, one per
 * line. For each client, readNext reads a line, handle carries it out and passes the answer to a
 * reply callback, and writing that answer starts the next read. A command path that never replies
 * therefore stalls its client. Separately, a chain of signal handlers follows the first window
 * from creation to its painted frames and records the times that "marks" reports. Asynchronous
 * callbacks check that the probe and the client still exist before they touch either.
 */
#include "TestProbe.h"

#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cstdlib>

#include "GtkActivation.h"
#include "GtkMainWindow.h"
#include "GtkPlatform.h"
#include "GtkWebChrome.h"
#include "TestProbeWindow.h"
#include "WebKitContext.h"

namespace holmvik::gtk {

using nlohmann::json;

// The input stream is kept for the whole connection because it buffers: bytes read beyond one line
// belong to the next request and would be lost with a new stream per line. clients_ holds the
// lasting reference, so erasing a client there lets go of its connection.
struct TestProbe::Client {
  GRef<GSocketConnection> connection;
  GRef<GDataInputStream> input;
};

namespace {

// An unnamed GtkBox is called "GtkBox" by GTK and gives an empty id here.
std::string widgetId(GtkWidget* widget) {
  const char* name = gtk_widget_get_name(widget);
  // GTK answers the type name for widgets that were never named.
  if (!name || g_strcmp0(name, G_OBJECT_TYPE_NAME(widget)) == 0) return {};
  return name;
}

// The text belongs to the widget and is copied on return. A button that holds a child widget
// instead of a label has a null label and gives an empty string.
std::string widgetText(GtkWidget* widget) {
  const char* text = nullptr;
  if (GTK_IS_LABEL(widget)) {
    text = gtk_label_get_text(GTK_LABEL(widget));
  } else if (GTK_IS_BUTTON(widget)) {
    text = gtk_button_get_label(GTK_BUTTON(widget));
  } else if (GTK_IS_EDITABLE(widget)) {
    text = gtk_editable_get_text(GTK_EDITABLE(widget));
  }
  return text ? text : "";
}

// While the user types in an entry, the focus is on the text widget inside it and not on the
// entry. The delegate is that inner widget.
bool hasFocus(GtkWidget* widget) {
  if (gtk_widget_is_focus(widget)) return true;
  if (GTK_IS_ENTRY(widget) || GTK_IS_SEARCH_ENTRY(widget)) {
    GtkEditable* delegate = gtk_editable_get_delegate(GTK_EDITABLE(widget));
    return delegate && gtk_widget_is_focus(GTK_WIDGET(delegate));
  }
  return false;
}

// Describes a widget and, by recursion, all its children, including the inner parts of composite
// widgets. Positions are relative to the window passed down, not to the parent.
json node(GtkWidget* widget, GtkWidget* window) {
  json classes = json::array();
  if (GStrv names{gtk_widget_get_css_classes(widget)}) {
    for (char** c = names.get(); *c; ++c) classes.push_back(*c);
  }
  graphene_rect_t bounds;
  // Bounds cannot be computed when the widget cannot be placed relative to the window; such a
  // widget is reported with zeros.
  if (!gtk_widget_compute_bounds(widget, window, &bounds)) graphene_rect_init(&bounds, 0, 0, 0, 0);
  json children = json::array();
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    children.push_back(node(child, window));
  }
  const char* placeholder =
      GTK_IS_ENTRY(widget) ? gtk_entry_get_placeholder_text(GTK_ENTRY(widget)) : nullptr;
  // "visible" means mapped, so a child of a hidden parent counts as not visible, and "sensitive"
  // likewise takes the parents into account. Coordinates lose their fraction: 12.8 is sent as 12.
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

// The result holds bare pointers. Each list item arrives with its own reference, which is dropped
// again here, and GTK's list keeps the windows alive. Use the pointers at once and do not store
// them.
std::vector<GtkWidget*> toplevels() {
  std::vector<GtkWidget*> windows;
  GListModel* list = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    GRef<GtkWidget> window(GTK_WIDGET(g_list_model_get_item(list, i)));
    windows.push_back(window.get());
  }
  return windows;
}

// Goes depth first in child order, starting with the widget itself, and stops at the first match.
GtkWidget* findNamed(GtkWidget* widget, const std::string& id) {
  if (widgetId(widget) == id) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findNamed(child, id)) return found;
  }
  return nullptr;
}

// Mapped widgets win over hidden ones of the same name.
GtkWidget* findWidget(const std::string& id) {
  GtkWidget* hidden = nullptr;
  for (GtkWidget* window : toplevels()) {
    if (GtkWidget* found = findNamed(window, id)) {
      if (gtk_widget_get_mapped(found)) return found;
      // The first hidden match is the fallback, used when no window offers a mapped one.
      if (!hidden) hidden = found;
    }
  }
  return hidden;
}

json error(const std::string& message) {
  return {{"error", message}};
}

}  // namespace

// Returns null when the variable is unset or empty, so a normal run opens no socket, and also when
// the socket cannot be set up.
std::unique_ptr<TestProbe> TestProbe::startFromEnvironment(GtkPlatform& platform) {
  const char* path = std::getenv("HOLMVIK_TEST_PROBE");
  if (!path || !*path) return nullptr;

  struct stat existing {};
  // A socket left by an earlier run would make the bind fail. lstat does not follow links, so a
  // link or an ordinary file at this path is kept, and the bind then fails on it.
  if (lstat(path, &existing) == 0 && S_ISSOCK(existing.st_mode)) unlink(path);

  GRef<GSocketService> service(g_socket_service_new());
  GRef<GSocketAddress> address(g_unix_socket_address_new(path));
  // Made private to the user from the start.
  const mode_t previous = umask(0177);
  const gboolean ok = g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                                    G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                                    nullptr, nullptr, nullptr);
  // The mask applies to the whole process, so it is put back as soon as the socket exists, before
  // the early return. With 0177 the socket gets at most mode 0600.
  umask(previous);
  if (!ok) return nullptr;
  chmod(path, 0600);
  return std::make_unique<TestProbe>(platform, path, std::move(service));
}

// The handler is connected before the service starts. It receives a bare this, which is why the
// destructor disconnects it.
TestProbe::TestProbe(GtkPlatform& platform, std::string path, GRef<GSocketService> service)
    : platform_(platform),
      path_(std::move(path)),
      service_(std::move(service)),
      cancellable_(g_cancellable_new()) {
  g_signal_connect(service_.get(), "incoming", G_CALLBACK(&TestProbe::onIncoming), this);
  g_socket_service_start(service_.get());
  watchForFirstFrame();
}

void TestProbe::watchForFirstFrame() {
  toplevels_ = retain(gtk_window_get_toplevels());
  g_signal_connect(toplevels_.get(), "items-changed", G_CALLBACK(&TestProbe::onToplevelsChanged),
                   this);
  // Windows that exist already send no signal, so they are reported by hand as if just added. With
  // none, the added count is 0 and the handler goes on waiting.
  onToplevelsChanged(toplevels_.get(), 0, 0, g_list_model_get_n_items(toplevels_.get()), this);
}

// First link of the chain: picks the first window ever added and then stops listening to the list.
void TestProbe::onToplevelsChanged(GListModel* list, guint position, guint, guint added,
                                   gpointer data) {
  auto* self = static_cast<TestProbe*>(data);
  // A count of 0 means that windows were only removed.
  if (self->firstWindow_ || added == 0) return;
  auto window = GRef<GObject>::adopt(G_OBJECT(g_list_model_get_item(list, position)));
  self->firstWindow_ = GTK_WIDGET(window.get());
  // A window closed before its first frame must not leave a dangling pointer.
  g_object_add_weak_pointer(window.get(), reinterpret_cast<gpointer*>(&self->firstWindow_));
  g_signal_handlers_disconnect_by_data(list, self);
  // The frame clock belongs to the realized window, so a window not yet realized has to be waited
  // for.
  if (gtk_widget_get_realized(self->firstWindow_)) {
    onWindowRealized(self->firstWindow_, self);
  } else {
    g_signal_connect(self->firstWindow_, "realize", G_CALLBACK(&TestProbe::onWindowRealized), self);
  }
}

void TestProbe::onWindowRealized(GtkWidget* window, gpointer data) {
  // A window can be realized more than once, and a second run would connect the paint handler
  // again. When called directly there is nothing to disconnect, which does no harm.
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&onWindowRealized), data);
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint",
                   G_CALLBACK(&TestProbe::onAfterPaint), data);
}

// Runs after every frame until the sign-in mark is settled. It stores the time of the first frame
// once and then looks for the sign-in button in each later frame.
void TestProbe::onAfterPaint(GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<TestProbe*>(data);
  // The clock can tick for a window that is not on screen, and such a frame does not count.
  if (!self->firstWindow_ || !gtk_widget_get_mapped(self->firstWindow_)) return;
  // Microseconds of wall time become milliseconds, so 1500250 gives 1500.25. Wall time lets
  // another process compare the mark with its own clock.
  const double now = static_cast<double>(g_get_real_time()) / 1000.0;
  if (!self->firstFrame_) {
    self->firstFrame_ = now;
    // A start straight into the workspace never shows the sign-in step.
    if (!findNamed(self->firstWindow_, "start")) self->signInSeen_ = true;
  }
  if (!self->signInSeen_) {
    // Painted in this frame if laid out and mapped by now.
    GtkWidget* signIn = findNamed(self->firstWindow_, "signin");
    // A width above zero shows that the button has been given its place.
    if (signIn && gtk_widget_get_mapped(signIn) && gtk_widget_get_width(signIn) > 0) {
      self->signInShown_ = now;
      self->signInSeen_ = true;
    }
  }
  if (self->signInSeen_) {
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&onAfterPaint), data);
  }
}

// All handlers that carry this are disconnected before the members go. firstWindow_ is null if the
// window has been freed already, and the clock is null if the window is not realized.
TestProbe::~TestProbe() {
  if (toplevels_) g_signal_handlers_disconnect_by_data(toplevels_.get(), this);
  if (firstWindow_) {
    g_signal_handlers_disconnect_by_data(firstWindow_, this);
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(firstWindow_)) {
      g_signal_handlers_disconnect_by_data(clock, this);
    }
    // Otherwise GObject would write null into this object's memory when the window is freed later.
    g_object_remove_weak_pointer(G_OBJECT(firstWindow_),
                                 reinterpret_cast<gpointer*>(&firstWindow_));
  }
  // Pending reads end with an error from the main loop, after this object is gone. Their callbacks
  // see the expired token and return.
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(service_.get(), this);
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  clients_.clear();
  // Closing a Unix socket leaves its file behind, so the path is removed here.
  unlink(path_.c_str());
}

gboolean TestProbe::onIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                               gpointer data) {
  auto* self = static_cast<TestProbe*>(data);
  auto client = std::make_shared<Client>();
  // The signal only lends the connection. Without a reference of its own the client would lose it
  // after this handler.
  client->connection = retain(connection);
  client->input.reset(
      g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))));
  // JSON escapes line breaks inside strings, so a bare LF can serve as the end of a request.
  g_data_input_stream_set_newline_type(client->input.get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
  self->clients_.insert(client);
  self->readNext(client);
  // TRUE tells the service that the connection has been dealt with.
  return TRUE;
}

// The callbacks hold the client weakly, so that erasing it from clients_ really lets it go. The
// token guards this in the same way, because a read can finish after the probe is destroyed.
void TestProbe::readNext(const std::shared_ptr<Client>& client) {
  std::weak_ptr<Client> weak = client;
  std::weak_ptr<void> alive = liveness_.token();
  g_data_input_stream_read_line_async(
      client->input.get(), G_PRIORITY_DEFAULT, cancellable_.get(), &asyncTrampoline,
      asyncData([this, weak, alive](GObject* source, GAsyncResult* result) {
        gsize length = 0;
        // Finishing the read uses only the stream and the result, so it may come before the
        // checks.
        GChars line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                         &length, nullptr));
        auto reader = weak.lock();
        if (alive.expired() || !reader) return;
        if (!line) {  // closed by the other side, or broken
          clients_.erase(reader);
          return;
        }
        // The answer may come much later, for example when a script or a print job ends, so client
        // and probe are checked again.
        handle(line.get(), [this, weak, alive](const json& answer) {
          auto c = weak.lock();
          if (alive.expired() || !c) return;
          const std::string text = answer.dump() + "\n";
          GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->connection.get()));
          // This write blocks the main loop until the socket has taken the whole answer, so a
          // client must read what it asked for.
          if (!g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr,
                                         nullptr)) {
            clients_.erase(c);
            return;
          }
          // One command at a time per client, so answers keep their order.
          readNext(c);
        });
      }));
}

// Every path must call reply once: without a call the client is never read again, and a second
// call would start a second read.
void TestProbe::handle(const std::string& line, Reply reply) {
  // With exceptions turned off, bad JSON gives a discarded value, which the next check catches
  // along with non-objects.
  const json request = json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
      !request["cmd"].is_string()) {
    reply(error("expected a JSON object with \"cmd\""));
    return;
  }
  const std::string cmd = request["cmd"];
  // Done for every command, so a view is counted if it is current when some command arrives. One
  // that came and went between two commands is not.
  noteShownWebView();
  // A missing key and a value of another type both give nothing, so {"id": 5} is answered like a
  // missing id. The lambda refers to the local request and must not be kept for later.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };

  if (cmd == "tree") return reply(tree());
  if (cmd == "menu") return reply(menu());
  if (cmd == "state") return reply(state());
  if (cmd == "eval") {
    const auto script = text("js");
    if (!script) return reply(error("missing \"js\""));
    return eval(*script, std::move(reply));
  }
  if (cmd == "activate") {
    const auto id = text("id");
    if (!id) return reply(error("missing \"id\""));
    return reply(activate(*id));
  }
  if (cmd == "settext") {
    const auto id = text("id");
    const auto value = text("text");
    if (!id || !value) return reply(error("missing \"id\" or \"text\""));
    return reply(setText(*id, *value));
  }
  if (cmd == "panel") {
    GtkModalRegistry::Answer answer;
    const auto which = text("answer");
    if (!which || (*which != "ok" && *which != "cancel")) {
      return reply(error("\"answer\" must be \"ok\" or \"cancel\""));
    }
    answer.ok = *which == "ok";
    answer.text = text("text");
    // Without "files" the answer's list is left unset, while an empty array sets an empty list.
    if (const auto files = request.find("files"); files != request.end()) {
      if (!files->is_array()) return reply(error("\"files\" must be an array"));
      std::vector<std::string> paths;
      for (const auto& file : *files) {
        if (!file.is_string()) return reply(error("\"files\" must hold strings"));
        paths.push_back(file.get<std::string>());
      }
      answer.files = std::move(paths);
    }
    return reply({{"ok", platform_.modals().answerFront(answer)}});
  }
  if (cmd == "marks") {
    json marks = json::object();
    // Unlike the mark below, this key is absent until the first frame.
    if (firstFrame_) marks["first-frame"] = *firstFrame_;
    // Null until taken: the key itself tells a client that this mark exists.
    marks["signin-shown"] = signInShown_ ? json(*signInShown_) : json(nullptr);
    return reply(marks);
  }
  // Fake camera and microphone for the current web view, so that capture requests
  // reach the app on machines without devices. Test builds only, like the probe.
  if (cmd == "mockcapture") {
    auto window = platform_.mainWindow();
    const auto view = window ? window->webView() : nullptr;
    GtkWidget* widget = view ? WebKitContext::widgetOf(*view) : nullptr;
    if (!widget) return reply({{"ok", false}});
    webkit_settings_set_enable_mock_capture_devices(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)), TRUE);
    return reply({{"ok", true}});
  }
  // Notifications and the window as the desktop sees them.
  if (cmd == "notifications") return reply(notifications());
  if (cmd == "window") {
    const auto action = text("do");
    if (action && *action != "minimize" && *action != "close" && *action != "none") {
      return reply(error("\"do\" must be \"minimize\", \"close\" or \"none\""));
    }
    // Without "do" the window's state is only reported.
    return reply(window(action.value_or("none")));
  }
  // Zoom and printing around the web view.
  if (cmd == "zoom") {
    auto window = platform_.mainWindow();
    const auto view = window ? window->webView() : nullptr;
    if (!view) return reply(error("no web view"));
    return reply({{"zoom", view->pageZoom()}});
  }
  if (cmd == "print-to-file") {
    const auto path = text("path");
    if (!path) return reply(error("missing \"path\""));
    auto window = platform_.mainWindow();
    GtkWebChrome* chrome = window ? window->webChrome() : nullptr;
    if (!chrome) return reply(error("no web view"));
    // The callback takes a copy of reply and answers when printing ends, so the client's next
    // command waits until then.
    chrome->printToFile(*path, [reply](std::optional<std::string> failure) {
      reply(failure ? error(*failure) : json{{"ok", true}});
    });
    return;
  }
  // A menu command, as if chosen from the menu bar: "app.<action>".
  if (cmd == "action") {
    const auto name = text("name");
    GActionGroup* actions = G_ACTION_GROUP(platform_.applicationBackend().gtkApplication());
    // The name is looked up in the application's action group exactly as sent.
    if (!name || !g_action_group_has_action(actions, name->c_str())) {
      return reply(error("no such action"));
    }
    // Read before the activation, which may itself change it. "ok" says that the action exists,
    // and "enabled" whether it could be chosen at that moment.
    const bool enabled = g_action_group_get_action_enabled(actions, name->c_str());
    // "query" only reads whether the menu offers it now.
    if (!request.value("query", false)) {
      g_action_group_activate_action(actions, name->c_str(), nullptr);
    }
    return reply({{"ok", true}, {"enabled", enabled}});
  }
  // How many of the web views the window has shown are still alive.
  if (cmd == "webviews") {
    std::size_t alive = 0;
    for (const auto& view : shownWebViews_) alive += view.expired() ? 0 : 1;
    return reply({{"shown", shownWebViews_.size()}, {"alive", alive}});
  }
  if (cmd == "quit") {
    // The answer is written before quitting, because the probe may not survive the quit.
    reply({{"ok", true}});
    platform_.application().quit();
    return;
  }
  // Spell checking and the window's close button.
  if (cmd == "spelling") {
    return reply({{"languages", WebKitContext::spellCheckingLanguages()}});
  }
  if (cmd == "closewindow") {
    const auto window = platform_.mainWindow();
    if (!window) return reply(error("no main window"));
    // What the window manager's close button does.
    gtk_window_close(window->gtkWindow());
    return reply({{"ok", true}});
  }
  reply(error("unknown command: " + cmd));
}

// "visible" is the window's own flag here, whereas the nodes below report whether they are mapped.
// A window that is hidden but not destroyed is therefore listed too.
json TestProbe::tree() const {
  json windows = json::array();
  for (GtkWidget* window : toplevels()) {
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    windows.push_back({{"title", title ? title : ""},
                       {"visible", static_cast<bool>(gtk_widget_get_visible(window))},
                       {"width", gtk_widget_get_width(window)},
                       {"height", gtk_widget_get_height(window)},
                       {"root", node(window, window)}});
  }
  return {{"windows", windows}};
}

// Reads the application's menu description and not widgets, so it works while no menu is open.
json TestProbe::menu() const {
  json menus = json::array();
  for (const auto& submenu : platform_.applicationBackend().mainMenu().menus) {
    json items = json::array();
    for (const auto& item : submenu.items) {
      items.push_back({{"title", item.title},
                       {"accel", GtkApplicationBackend::accelerator(item)},
                       {"separator", item.isSeparator()}});
    }
    menus.push_back({{"title", GtkApplicationBackend::displayedTitle(submenu)}, {"items", items}});
  }
  return {{"menus", menus}};
}

// Remembers each view once and only weakly, so that the probe does not keep alive what "webviews"
// counts.
void TestProbe::noteShownWebView() {
  const auto window = platform_.mainWindow();
  const auto& view = window ? window->webView() : nullptr;
  if (!view) return;
  for (const auto& seen : shownWebViews_) {
    // Two pointers with neither owned before the other share one owner. This works for views
    // already freed, and a new view at a reused address still counts as new.
    if (!seen.owner_before(view) && !view.owner_before(seen)) return;
  }
  shownWebViews_.push_back(view);
}

json TestProbe::state() const {
  // These keys are filled in first so that they are present even without a window, a page or a
  // dialog.
  json answer = {{"url", nullptr}, {"screen", "none"}, {"modal", nullptr}};
  if (auto window = platform_.mainWindow()) {
    switch (window->screen()) {
      case GtkMainWindow::Screen::start:
        answer["screen"] = "start";
        break;
      case GtkMainWindow::Screen::web:
        answer["screen"] = "web";
        break;
      case GtkMainWindow::Screen::none:
        break;
    }
    if (const auto& view = window->webView()) {
      if (auto url = view->url()) answer["url"] = *url;
    }
    // Whether the display gave the window the keyboard focus.
    answer["active"] = gtk_window_is_active(window->gtkWindow()) != FALSE;
  }
  if (auto title = platform_.modals().frontTitle()) answer["modal"] = *title;
  // Merged last: a key of the same name replaces the one set above.
  answer.update(windowProbeState(platform_));
  return answer;
}

// Refuses what a user could not operate: a widget that is missing, disabled or not on screen. "ok"
// means that the signal was sent, not that the app did anything with it.
json TestProbe::activate(const std::string& id) const {
  GtkWidget* widget = findWidget(id);
  if (!widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_get_mapped(widget)) {
    return {{"ok", false}};
  }
  // Signals directly: GtkButton's own activation waits for a press animation.
  if (GTK_IS_BUTTON(widget)) {
    g_signal_emit_by_name(widget, "clicked");
  } else if (GTK_IS_ENTRY(widget)) {
    g_signal_emit_by_name(widget, "activate");
  } else if (!gtk_widget_activate(widget)) {
    return {{"ok", false}};
  }
  return {{"ok", true}};
}

// A hidden field is accepted, unlike in activate. Setting the text emits "changed", so the app
// reacts as it does to typing.
json TestProbe::setText(const std::string& id, const std::string& text) const {
  GtkWidget* widget = findWidget(id);
  if (!widget || !GTK_IS_EDITABLE(widget) || !gtk_widget_is_sensitive(widget))
    return {{"ok", false}};
  gtk_editable_set_text(GTK_EDITABLE(widget), text.c_str());
  return {{"ok", true}};
}

json TestProbe::notifications() const {
  const auto& center = platform_.notificationBackend();
  json answer = {{"identifiers", center.trackedIdentifiers()},
                 {"onServer", center.trackedOnServer()},
                 {"app", nullptr}};
  // The hook is optional, and "app" stays null while it is not set.
  if (appNotifications) answer["app"] = appNotifications();
  return answer;
}

// Carries out the action and then reports the state. Minimizing is a request to the display, so
// the answer may still show the old state; ask again with "none" for the later one.
json TestProbe::window(const std::string& action) const {
  auto main = platform_.mainWindow();
  if (!main) return error("no main window");
  GtkWindow* gtkWindow = main->gtkWindow();
  if (action == "minimize") gtk_window_minimize(gtkWindow);
  // The window's own close path: the app decides, and closing hides it.
  if (action == "close") gtk_window_close(gtkWindow);
  bool minimized = false;
  // A window that was never realized has no surface and counts as not minimized.
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
      surface && GDK_IS_TOPLEVEL(surface)) {
    minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  }
  return {{"visible", gtk_widget_get_visible(GTK_WIDGET(gtkWindow)) != FALSE},
          {"minimized", minimized},
          {"active", gtk_window_is_active(gtkWindow) != FALSE},
          {"token", lastPresentationToken()}};
}

// Replies when the script has finished, or at once without a web view. Both cases send the keys
// "result" and "error", with null for what does not apply.
void TestProbe::eval(const std::string& script, Reply reply) {
  auto window = platform_.mainWindow();
  const auto view = window ? window->webView() : nullptr;
  if (!view) {
    reply({{"result", nullptr}, {"error", "no web view"}});
    return;
  }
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
