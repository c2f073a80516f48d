/*
 * Plays the desktop's notification daemon and keeps a record of what the app asks of it. Method
 * calls arrive on the FakeBusObject's thread, which assigns ids, records the call in memory and in
 * the file, and replies. The test's thread reads copies of that record and sends the signals a
 * user's click or a closing server would cause. Both threads meet in State, whose mutex guards the
 * calls, the record file, the id counter and the list of live notifications.
 */
#include "FakeNotifications.h"

#include <gio/gio.h>

#include <algorithm>
#include <stdexcept>

namespace holmvik::e2e {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus checks incoming calls against this XML before the handler sees them, so the handler can
// unpack the arguments without testing their types. A method has to be declared here to reach the
// handler at all.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Turns a hint's value into JSON. Types outside the list are only named, so an array of strings
// becomes "<as>".
nlohmann::json variantToJson(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) return g_variant_get_string(v, nullptr);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) return bool(g_variant_get_boolean(v));
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(v);
  return std::string("<") + g_variant_get_type_string(v) + ">";  // image data and the like
}

}  // namespace

// The mutex covers calls, record, next and live. answers is set before the server starts and not
// changed afterwards; unanswered belongs to the server thread until that thread has been joined.
struct FakeNotifications::State {
  std::filesystem::path recordPath;
  mutable std::mutex mutex;
  std::vector<nlohmann::json> calls;
  std::ofstream record;
  // Raised before use, so the first id is 1; 0 is kept free because in replaces_id it means that
  // nothing is replaced.
  std::uint32_t next = 0;
  bool answers = true;
  std::vector<std::uint32_t> live;
  std::vector<std::unique_ptr<GDBusMethodInvocation, GObjectDeleter>> unanswered;
  GDBusConnection* connection = nullptr;  // the server's, for the test's own signals

  // Takes the mutex itself, so a caller must not hold it: std::mutex cannot be locked twice by one
  // thread.
  void keep(nlohmann::json call) {
    const std::lock_guard lock(mutex);
    // std::endl flushes, so the line is in the file even if the test process ends abruptly. It is
    // written before the call is moved away.
    record << call.dump() << std::endl;
    calls.push_back(std::move(call));
  }

  void forget(std::uint32_t id) {
    const std::lock_guard lock(mutex);
    live.erase(std::remove(live.begin(), live.end(), id), live.end());
  }

  void emit(const char* signal, GVariant* args) { emitOn(connection, signal, args); }
  // Static, with the connection passed in, for the server thread: a call can arrive before the
  // constructor has filled in the connection member. Without a destination the signal goes to all
  // who listen, and the floating args are consumed.
  static void emitOn(GDBusConnection* on, const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(on, nullptr, kPath, kInterface, signal, args, nullptr);
  }
};

namespace {

void onMethodCall(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                  const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                  gpointer data) {
  auto* state = static_cast<FakeNotifications::State*>(data);
  const std::string name = method;
  if (!state->answers) {
    std::unique_ptr<gchar, decltype(&g_free)> printed(g_variant_print(params, FALSE), &g_free);
    state->keep({{"method", name}, {"unanswered", true}, {"params", printed.get()}});
    // Held until the server goes away, so that no reply is ever sent.
    state->unanswered.emplace_back(static_cast<GDBusMethodInvocation*>(g_object_ref(invocation)));
    return;
  }
  if (name == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariantIter* actionsIter = nullptr;
    GVariantIter* hintsIter = nullptr;
    // The "&s" strings are borrowed from params and must not be freed; the JSON below copies them.
    // The two iterators are ours and are freed after use.
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actionsIter, &hintsIter, &timeout);
    nlohmann::json actions = nlohmann::json::array();
    const gchar* action = nullptr;
    while (g_variant_iter_next(actionsIter, "&s", &action)) actions.push_back(action);
    g_variant_iter_free(actionsIter);
    nlohmann::json hints = nlohmann::json::object();
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // Each step hands out a new reference to the value, which the loop has to release; the key is
    // only borrowed.
    while (g_variant_iter_next(hintsIter, "{&sv}", &key, &value)) {
      hints[key] = variantToJson(value);
      g_variant_unref(value);
    }
    g_variant_iter_free(hintsIter);
    // A replacement keeps the id it names. A first call with replaces_id 0 gets id 1; a second
    // with replaces_id 1 gets 1 again, and live still holds just that one entry.
    std::uint32_t id = replaces;
    {
      // The block ends before keep(), which locks the same mutex.
      const std::lock_guard lock(state->mutex);
      if (id == 0) id = ++state->next;
      if (std::find(state->live.begin(), state->live.end(), id) == state->live.end()) {
        state->live.push_back(id);
      }
    }
    // Recorded before the reply, so once the app has its answer the test can already find the
    // call.
    state->keep({{"method", "Notify"},
                 {"id", id},
                 {"app_name", app},
                 {"replaces_id", replaces},
                 {"app_icon", icon},
                 {"summary", summary},
                 {"body", body},
                 {"actions", actions},
                 {"hints", hints},
                 {"expire_timeout", timeout}});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(params, "(u)", &id);
    state->forget(id);
    state->keep({{"method", "CloseNotification"}, {"id", id}});
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Reason 3 stands for a close requested through CloseNotification. The signal is sent for an
    // id that is not live, too.
    FakeNotifications::State::emitOn(connection, "NotificationClosed",
                                     g_variant_new("(uu)", id, 3u));
  } else if (name == "GetCapabilities") {
    const gchar* caps[] = {"actions", "body", "persistence", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "holmvik-e2e", "holmvik", "1.0", "1.2"));
  } else {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
  }
}

}  // namespace

FakeNotifications::FakeNotifications(const std::string& busAddress,
                                     const std::filesystem::path& record, bool answers)
    : state_(std::make_shared<State>()) {
  state_->recordPath = record;
  state_->answers = answers;
  // Appending lets a second server in the same test continue the record of the first, although its
  // calls() starts out empty.
  state_->record.open(record, std::ios::app);
  static const GDBusInterfaceVTable vtable{onMethodCall, nullptr, nullptr, {}};
  // Calls may come in as soon as this object exists, so the record and the answers flag are set
  // before it.
  bus_ = std::make_unique<FakeBusObject>(
      busAddress, FakeBusObject::Spec{kInterface, kPath, kIntrospection, &vtable, state_.get()});
  state_->connection = bus_->connection();
}

FakeNotifications::~FakeNotifications() {
  // Joins the server thread first, so that no handler can add to the held calls while they are
  // released.
  bus_->stop();
  state_->unanswered.clear();
}

std::vector<nlohmann::json> FakeNotifications::calls() const {
  const std::lock_guard lock(state_->mutex);
  // Returns a copy, so the test can go through it while the server thread adds more.
  return state_->calls;
}

std::vector<nlohmann::json> FakeNotifications::shown() const {
  std::vector<nlohmann::json> out;
  for (auto& c : calls()) {
    if (c["method"] == "Notify") out.push_back(c);
  }
  return out;
}

void FakeNotifications::invokeAction(std::uint32_t id, const std::string& action) {
  // As desktop notification servers do: the token that lets the app raise its window
  // comes first. A display without activation tokens ignores it.
  const std::string token = "holmvik-e2e-click-" + std::to_string(id);
  state_->emit("ActivationToken", g_variant_new("(us)", id, token.c_str()));
  state_->emit("ActionInvoked", g_variant_new("(us)", id, action.c_str()));
  state_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u));
  state_->forget(id);
  // Emitting only queues a signal; the flush waits until all three have been written to the bus.
  g_dbus_connection_flush_sync(state_->connection, nullptr, nullptr);
}

void FakeNotifications::closeFromServer(std::uint32_t id, std::uint32_t reason) {
  // Taken off the list before the signal, so live() no longer has the id when the app reacts. An
  // id that is not on the list is ignored here, but the signal still goes out.
  state_->forget(id);
  state_->emit("NotificationClosed", g_variant_new("(uu)", id, reason));
  g_dbus_connection_flush_sync(state_->connection, nullptr, nullptr);
}

std::vector<std::uint32_t> FakeNotifications::live() const {
  const std::lock_guard lock(state_->mutex);
  // In the order in which they were first shown; a replaced notification keeps its place.
  return state_->live;
}

}  // namespace holmvik::e2e
