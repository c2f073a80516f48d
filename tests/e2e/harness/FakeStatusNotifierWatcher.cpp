/*
 * Plays the tray's watcher, with which the app registers its status icon, and lets a test use that
 * icon as a tray would. Registrations arrive on the FakeBusObject's thread and are stored under a
 * mutex. The test takes one of them and passes it back to read properties, activate the item, list
 * its menu or click an entry. Those requests are blocking D-Bus calls from the test's thread to
 * the app, and they throw when the app reports an error or does not answer in time.
 */
#include "FakeStatusNotifierWatcher.h"

#include <gio/gio.h>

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

struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// Turns a property of the item into JSON, looking through the variants that wrap it. Object paths
// become plain strings, and a basic type outside the list is only named, so a double gives "<d>".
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
  // Arrays, tuples and dictionary entries all become JSON arrays, so a dictionary is a list of
  // pairs. An icon of type a(iiay) with one 22 by 22 image at four bytes a pixel comes out as
  // [[22,22,1936]].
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

// The mutex guards the registrations only. It is not held during calls to the app, so the server
// thread can go on answering the app while the test's thread waits.
struct FakeStatusNotifierWatcher::State {
  mutable std::mutex mutex;
  std::vector<Registration> registrations;
  GDBusConnection* connection = nullptr;  // the server's, for the test's own calls

  // Calls the app from the test's thread; the connection is shared with the server thread.
  Variant call(const std::string& destination, const std::string& path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
    GError* raw = nullptr;
    // The floating parameters are consumed by the call. Without auto-start, an item that has gone
    // gives an error and the bus does not launch anything in its place. A null reply type accepts
    // whatever comes back.
    Variant reply(g_dbus_connection_call_sync(
        connection, destination.c_str(), path.c_str(), interface, method, parameters,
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

void onMethodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                  const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                  gpointer data) {
  auto* state = static_cast<FakeStatusNotifierWatcher::State*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    {
      const std::lock_guard lock(state->mutex);
      // The sender is kept because a service given as an object path means something only together
      // with the connection it came from. Repeated registrations are not merged; each adds an
      // entry.
      state->registrations.push_back({sender ? sender : "", service ? service : ""});
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_dbus_connection_emit_signal(connection, nullptr, kPath, kName, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", service ? service : ""), nullptr);
  } else {
    // The other declared method, which registers a host, is acknowledged and has no effect.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* property, GError**, gpointer data) {
  auto* state = static_cast<FakeStatusNotifierWatcher::State*>(data);
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) {
    // Tells the app that a tray is there to show its icon, without any host having registered.
    return g_variant_new_boolean(TRUE);
  }
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // The one declared property left is the list of items.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  const std::lock_guard lock(state->mutex);
  for (const auto& r : state->registrations) {
    // An item registered by path is listed with its connection in front: ":1.7" and
    // "/org/example/Item" give ":1.7/org/example/Item".
    g_variant_builder_add(&items, "s", (r.sender + r.service).c_str());
  }
  return g_variant_builder_end(&items);
}

// Where the item lives: a service that is an object path is on the caller's connection.
std::pair<std::string, std::string> itemAddress(const FakeStatusNotifierWatcher::Registration& r) {
  // Sender ":1.7" with service "/org/example/Item" gives exactly that pair. A service such as
  // "org.example.Item" is a bus name instead, and the item is then looked for at the conventional
  // path.
  if (!r.service.empty() && r.service.front() == '/') return {r.sender, r.service};
  return {r.service, "/StatusNotifierItem"};
}

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const std::string& busAddress)
    : state_(std::make_shared<State>()) {
  static const GDBusInterfaceVTable vtable{onMethodCall, onGetProperty, nullptr, {}};
  bus_ = std::make_unique<FakeBusObject>(
      busAddress, FakeBusObject::Spec{kName, kPath, kIntrospection, &vtable, state_.get()});
  // Needed only by the calls the test makes; the handlers use the connection they are given, so
  // they can run before this is set.
  state_->connection = bus_->connection();
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() = default;

std::vector<FakeStatusNotifierWatcher::Registration> FakeStatusNotifierWatcher::registrations()
    const {
  const std::lock_guard lock(state_->mutex);
  // A copy, so a registration can still be passed to the methods below while new ones arrive.
  return state_->registrations;
}

nlohmann::json FakeStatusNotifierWatcher::property(const Registration& item,
                                                   const std::string& name) {
  const auto [destination, path] = itemAddress(item);
  const Variant reply =
      state_->call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), "(v)");
  // The reply is a tuple around one variant; toJson takes off that last wrapping.
  Variant value(g_variant_get_child_value(reply.get(), 0));
  return toJson(value.get());
}

void FakeStatusNotifierWatcher::activate(const Registration& item) {
  const auto [destination, path] = itemAddress(item);
  // The two numbers are the screen position of the click, which a test has no use for. The call
  // returns once the app has answered.
  state_->call(destination, path, "org.kde.StatusNotifierItem", "Activate",
               g_variant_new("(ii)", 0, 0), nullptr);
}

std::vector<FakeStatusNotifierWatcher::MenuEntry> FakeStatusNotifierWatcher::menu(
    const Registration& item) {
  const auto destination = itemAddress(item).first;
  // The item names its menu by an object path, which arrives here as a string; a value of another
  // kind makes get() throw. The menu lives on the same connection as the item, so the destination
  // is reused.
  const std::string menuPath = property(item, "Menu").get<std::string>();
  // Asks from the root entry 0, to any depth (-1), and with an empty list of names, which means
  // all properties. The reply holds a revision number and then the root entry as id, properties
  // and children.
  const Variant reply = state_->call(
      destination, menuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
  Variant layout(g_variant_get_child_value(reply.get(), 1));
  // Only the root's direct children are turned into entries; deeper levels of a submenu are left
  // out.
  Variant children(g_variant_get_child_value(layout.get(), 2));
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    Variant boxed(g_variant_get_child_value(children.get(), i));
    // Children travel as an array of variants, so each one is unwrapped before its id and
    // properties can be read.
    Variant child(g_variant_get_variant(boxed.get()));
    MenuEntry entry;
    Variant id(g_variant_get_child_value(child.get(), 0));
    entry.id = g_variant_get_int32(id.get());
    Variant properties(g_variant_get_child_value(child.get(), 1));
    const gchar* label = nullptr;
    // An entry without a label, such as a separator, is still listed. The text is borrowed from
    // the properties and copied while they are alive.
    if (g_variant_lookup(properties.get(), "label", "&s", &label)) entry.label = label;
    entries.push_back(entry);
  }
  return entries;
}

void FakeStatusNotifierWatcher::click(const Registration& item, int id) {
  const auto destination = itemAddress(item).first;
  const std::string menuPath = property(item, "Menu").get<std::string>();
  // The id is one that menu() returned. The data and the time stamp are plain zeros. An answer
  // shows that the app took the event, so a test should wait for the effect it expects.
  state_->call(destination, menuPath, "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
}

}  // namespace holmvik::e2e
