#include "FakeNotifications.h"

#include <gio/gio.h>

#include <algorithm>
#include <future>
#include <stdexcept>

namespace holmvik::e2e {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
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
struct ContextDeleter {
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct LoopDeleter {
  void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
};
struct NodeDeleter {
  void operator()(GDBusNodeInfo* n) const { g_dbus_node_info_unref(n); }
};
struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};

nlohmann::json variantToJson(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) return g_variant_get_string(v, nullptr);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) return bool(g_variant_get_boolean(v));
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(v);
  return std::string("<") + g_variant_get_type_string(v) + ">";  // image data and the like
}

}  // namespace

struct FakeNotifications::State {
  std::filesystem::path recordPath;
  mutable std::mutex mutex;
  std::vector<nlohmann::json> calls;
  std::ofstream record;
  std::uint32_t next = 0;
  bool answers = true;
  std::vector<std::uint32_t> live;
  std::vector<std::unique_ptr<GDBusMethodInvocation, GObjectDeleter>> unanswered;
  std::unique_ptr<GMainContext, ContextDeleter> context;
  std::unique_ptr<GMainLoop, LoopDeleter> loop;
  std::unique_ptr<GDBusConnection, GObjectDeleter> connection;

  void keep(nlohmann::json call) {
    const std::lock_guard lock(mutex);
    record << call.dump() << std::endl;
    calls.push_back(std::move(call));
  }

  void forget(std::uint32_t id) {
    const std::lock_guard lock(mutex);
    live.erase(std::remove(live.begin(), live.end(), id), live.end());
  }

  void emit(const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(connection.get(), nullptr, kPath, kInterface, signal, args,
                                  nullptr);
  }
};

namespace {

void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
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
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actionsIter, &hintsIter, &timeout);
    nlohmann::json actions = nlohmann::json::array();
    const gchar* action = nullptr;
    while (g_variant_iter_next(actionsIter, "&s", &action)) actions.push_back(action);
    g_variant_iter_free(actionsIter);
    nlohmann::json hints = nlohmann::json::object();
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(hintsIter, "{&sv}", &key, &value)) {
      hints[key] = variantToJson(value);
      g_variant_unref(value);
    }
    g_variant_iter_free(hintsIter);
    std::uint32_t id = replaces;
    {
      const std::lock_guard lock(state->mutex);
      if (id == 0) id = ++state->next;
      if (std::find(state->live.begin(), state->live.end(), id) == state->live.end()) {
        state->live.push_back(id);
      }
    }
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
    state->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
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
  state_->record.open(record, std::ios::app);
  std::promise<std::string> ready;
  auto started = ready.get_future();
  thread_ = std::thread([state = state_, busAddress, &ready] {
    state->context.reset(g_main_context_new());
    g_main_context_push_thread_default(state->context.get());
    std::string failure;
    GError* raw = nullptr;
    state->connection.reset(g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    std::unique_ptr<GDBusNodeInfo, NodeDeleter> node;
    if (!state->connection) {
      failure = error ? error->message : "no connection";
    } else {
      raw = nullptr;
      node.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw));
      error.reset(raw);
      static const GDBusInterfaceVTable vtable{onMethodCall, nullptr, nullptr, {}};
      raw = nullptr;
      if (!node ||
          !g_dbus_connection_register_object(state->connection.get(), kPath, node->interfaces[0],
                                             &vtable, state.get(), nullptr, &raw)) {
        error.reset(raw);
        failure = error ? error->message : "cannot register the object";
      } else {
        raw = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            state->connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kInterface, 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
        error.reset(raw);
        guint32 result = 0;
        if (reply) {
          g_variant_get(reply, "(u)", &result);
          g_variant_unref(reply);
        }
        if (result != 1) failure = "cannot own " + std::string(kInterface);
      }
    }
    state->loop.reset(g_main_loop_new(state->context.get(), FALSE));
    ready.set_value(failure);
    if (failure.empty()) g_main_loop_run(state->loop.get());
    if (state->connection) g_dbus_connection_flush_sync(state->connection.get(), nullptr, nullptr);
    g_main_context_pop_thread_default(state->context.get());
  });
  const std::string failure = started.get();
  if (!failure.empty()) {
    thread_.join();
    throw std::runtime_error("fake notification server: " + failure);
  }
}

FakeNotifications::~FakeNotifications() {
  // Queued on the server's own context, so that a quit cannot come before its loop runs.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return gboolean(G_SOURCE_REMOVE);
      },
      state_->loop.get(), nullptr);
  g_source_attach(quit, state_->context.get());
  g_source_unref(quit);
  if (thread_.joinable()) thread_.join();
  state_->unanswered.clear();
  if (state_->connection) g_dbus_connection_close_sync(state_->connection.get(), nullptr, nullptr);
}

std::vector<nlohmann::json> FakeNotifications::calls() const {
  const std::lock_guard lock(state_->mutex);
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
  g_dbus_connection_flush_sync(state_->connection.get(), nullptr, nullptr);
}

void FakeNotifications::closeFromServer(std::uint32_t id, std::uint32_t reason) {
  state_->forget(id);
  state_->emit("NotificationClosed", g_variant_new("(uu)", id, reason));
  g_dbus_connection_flush_sync(state_->connection.get(), nullptr, nullptr);
}

std::vector<std::uint32_t> FakeNotifications::live() const {
  const std::lock_guard lock(state_->mutex);
  return state_->live;
}

}  // namespace holmvik::e2e
