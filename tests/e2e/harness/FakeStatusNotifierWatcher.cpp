#include "FakeStatusNotifierWatcher.h"

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <stdexcept>

namespace holmvik::e2e {
namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";
// The app answers at once; this bounds a hung one.
constexpr int kCallTimeoutMs = 10000;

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
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

nlohmann::json toJson(GVariant* v) {
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    Variant inner(g_variant_get_variant(v));
    return toJson(inner.get());
  }
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)) {
    return g_variant_get_string(v, nullptr);
  }
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) return bool(g_variant_get_boolean(v));
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(v);
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(v);
  if (g_variant_is_container(v)) {
    nlohmann::json out = nlohmann::json::array();
    const gsize n = g_variant_n_children(v);
    // Pixel data is summed up by its length.
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_BYTESTRING)) return n;
    for (gsize i = 0; i < n; ++i) {
      Variant child(g_variant_get_child_value(v, i));
      out.push_back(toJson(child.get()));
    }
    return out;
  }
  return std::string("<") + g_variant_get_type_string(v) + ">";
}

}  // namespace

struct FakeStatusNotifierWatcher::State {
  mutable std::mutex mutex;
  std::vector<Registration> registrations;
  std::unique_ptr<GMainContext, ContextDeleter> context;
  std::unique_ptr<GMainLoop, LoopDeleter> loop;
  std::unique_ptr<GDBusConnection, GObjectDeleter> connection;

  // Calls the app from the test's thread; the connection is shared with the server thread.
  Variant call(const std::string& destination, const std::string& path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
    GError* raw = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        connection.get(), destination.c_str(), path.c_str(), interface, method, parameters,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, nullptr, &raw));
    std::unique_ptr<GError, ErrorDeleter> error(raw);
    if (!reply) {
      throw std::runtime_error(std::string("status item ") + method + ": " +
                               (error ? error->message : "no answer"));
    }
    return reply;
  }
};

namespace {

void onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                  const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                  gpointer data) {
  auto* state = static_cast<FakeStatusNotifierWatcher::State*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    {
      const std::lock_guard lock(state->mutex);
      state->registrations.push_back({sender ? sender : "", service ? service : ""});
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(state->connection.get(), nullptr, kPath, kName,
                                  "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", service ? service : ""), nullptr);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* property, GError**, gpointer data) {
  auto* state = static_cast<FakeStatusNotifierWatcher::State*>(data);
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) {
    return g_variant_new_boolean(TRUE);
  }
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  const std::lock_guard lock(state->mutex);
  for (const auto& r : state->registrations) {
    g_variant_builder_add(&items, "s", (r.sender + r.service).c_str());
  }
  return g_variant_builder_end(&items);
}

// Where the item lives: a service that is an object path is on the caller's connection.
std::pair<std::string, std::string> itemAddress(const FakeStatusNotifierWatcher::Registration& r) {
  if (!r.service.empty() && r.service.front() == '/') return {r.sender, r.service};
  return {r.service, "/StatusNotifierItem"};
}

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const std::string& busAddress)
    : state_(std::make_shared<State>()) {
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
      static const GDBusInterfaceVTable vtable{onMethodCall, onGetProperty, nullptr, {}};
      raw = nullptr;
      if (!node ||
          !g_dbus_connection_register_object(state->connection.get(), kPath, node->interfaces[0],
                                             &vtable, state.get(), nullptr, &raw)) {
        error.reset(raw);
        failure = error ? error->message : "cannot register the watcher";
      } else {
        raw = nullptr;
        Variant reply(g_dbus_connection_call_sync(
            state->connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
        error.reset(raw);
        guint32 result = 0;
        if (reply) g_variant_get(reply.get(), "(u)", &result);
        if (result != 1) failure = std::string("cannot own ") + kName;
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
    throw std::runtime_error("fake status notifier watcher: " + failure);
  }
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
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
  if (state_->connection) g_dbus_connection_close_sync(state_->connection.get(), nullptr, nullptr);
}

std::vector<FakeStatusNotifierWatcher::Registration> FakeStatusNotifierWatcher::registrations()
    const {
  const std::lock_guard lock(state_->mutex);
  return state_->registrations;
}

nlohmann::json FakeStatusNotifierWatcher::property(const Registration& item,
                                                   const std::string& name) {
  const auto [destination, path] = itemAddress(item);
  const Variant reply =
      state_->call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), "(v)");
  Variant value(g_variant_get_child_value(reply.get(), 0));
  return toJson(value.get());
}

void FakeStatusNotifierWatcher::activate(const Registration& item) {
  const auto [destination, path] = itemAddress(item);
  state_->call(destination, path, "org.kde.StatusNotifierItem", "Activate",
               g_variant_new("(ii)", 0, 0), nullptr);
}

std::vector<FakeStatusNotifierWatcher::MenuEntry> FakeStatusNotifierWatcher::menu(
    const Registration& item) {
  const auto destination = itemAddress(item).first;
  const std::string menuPath = property(item, "Menu").get<std::string>();
  const Variant reply = state_->call(
      destination, menuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
  Variant layout(g_variant_get_child_value(reply.get(), 1));
  Variant children(g_variant_get_child_value(layout.get(), 2));
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    Variant boxed(g_variant_get_child_value(children.get(), i));
    Variant child(g_variant_get_variant(boxed.get()));
    MenuEntry entry;
    Variant id(g_variant_get_child_value(child.get(), 0));
    entry.id = g_variant_get_int32(id.get());
    Variant properties(g_variant_get_child_value(child.get(), 1));
    const gchar* label = nullptr;
    if (g_variant_lookup(properties.get(), "label", "&s", &label)) entry.label = label;
    entries.push_back(entry);
  }
  return entries;
}

void FakeStatusNotifierWatcher::click(const Registration& item, int id) {
  const auto destination = itemAddress(item).first;
  const std::string menuPath = property(item, "Menu").get<std::string>();
  state_->call(destination, menuPath, "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
}

}  // namespace holmvik::e2e
