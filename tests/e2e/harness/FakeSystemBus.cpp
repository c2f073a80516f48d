/*
 * Plays NetworkManager and logind on a private bus, each as an object with its own connection and
 * serving thread. The connectivity is the only state: setConnectivity() stores it and announces it
 * by signals, while nmProperty() reads it when a client asks. logind keeps nothing and only sends
 * its sleep signal. Signals go out from the calling thread through emit(), which throws when
 * sending fails.
 */
#include "FakeSystemBus.h"

#include <stdexcept>

namespace holmvik::e2e {
namespace {

constexpr const char* kNmName = "org.freedesktop.NetworkManager";
constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
constexpr const char* kNmIntrospection = R"(<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="Connectivity" type="u" access="read"/>
    <property name="Metered" type="u" access="read"/>
    <property name="State" type="u" access="read"/>
    <signal name="StateChanged"><arg type="u"/></signal>
    <signal name="PropertiesChanged"><arg type="a{sv}"/></signal>
  </interface>
</node>)";
constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindIntrospection = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
  </interface>
</node>)";

// NetworkManager's NMState for a connectivity.
unsigned stateFor(unsigned connectivity) {
  // So 4 gives 70, 1 gives 20, and both 2 and 3 give 60.
  if (connectivity == 4) return 70;    // connected globally
  return connectivity == 1 ? 20 : 60;  // disconnected, else connected to a site
}

// Runs on the serving thread, hence the atomic behind `data`, which is the owner's connectivity_.
// GDBus asks only for properties declared in the introspection XML, so the last return is reached
// for Metered alone.
GVariant* nmProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* property, GError**, gpointer data) {
  const unsigned connectivity = static_cast<std::atomic<unsigned>*>(data)->load();
  if (g_str_equal(property, "Connectivity")) return g_variant_new_uint32(connectivity);
  if (g_str_equal(property, "State")) return g_variant_new_uint32(stateFor(connectivity));
  return g_variant_new_uint32(4);  // Metered: "guess no"
}

// The method and setter slots stay null because the XML declares no methods and no writable
// properties.
const GDBusInterfaceVTable kNmVtable = {nullptr, &nmProperty, nullptr, {}};
const GDBusInterfaceVTable kLogindVtable = {nullptr, nullptr, nullptr, {}};

// Broadcasts one signal, and consumes `parameters` when they are a floating variant, as those
// built by g_variant_new() are.
void emit(GDBusConnection* connection, const char* path, const char* interface, const char* name,
          GVariant* parameters) {
  GError* raw = nullptr;
  if (!g_dbus_connection_emit_signal(connection, nullptr, path, interface, name, parameters,
                                     &raw)) {
    const std::string message = raw ? raw->message : "failed";
    if (raw) g_error_free(raw);
    throw std::runtime_error(std::string("emitting ") + name + ": " + message);
  }
  // Waits until the signal has been written to the bus, so it is not still queued when the caller
  // goes on.
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

}  // namespace

// bus_ is declared first and so is already running when the services connect to its address. The
// address of connectivity_ is handed over as user data, so it must outlive networkManager_.
FakeSystemBus::FakeSystemBus(const Environment& env, const std::filesystem::path& folder,
                             const std::filesystem::path& log)
    : bus_(env, folder / "system-bus", log) {
  networkManager_ = std::make_unique<FakeBusObject>(
      bus_.address(),
      FakeBusObject::Spec{kNmName, kNmPath, kNmIntrospection, &kNmVtable, &connectivity_});
  logind_ = std::make_unique<FakeBusObject>(
      bus_.address(),
      FakeBusObject::Spec{kLogindName, kLogindPath, kLogindIntrospection, &kLogindVtable, nullptr});
}

// Both services leave before bus_ is destroyed, while their connections still have a bus.
FakeSystemBus::~FakeSystemBus() {
  logind_.reset();
  networkManager_.reset();
}

void FakeSystemBus::setConnectivity(Connectivity connectivity) {
  const auto value = static_cast<unsigned>(connectivity);
  // Stored before the signals, so a client that reacts by reading the property gets the new value.
  connectivity_ = value;
  // Called once per signal, because each message consumes the dictionary it is given. For `none`
  // it holds Connectivity 1 and State 20.
  const auto changed = [&] {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "Connectivity", g_variant_new_uint32(value));
    g_variant_builder_add(&properties, "{sv}", "State", g_variant_new_uint32(stateFor(value)));
    return g_variant_builder_end(&properties);
  };
  // As NetworkManager does: the standard signal, its state, and its own
  // interface's PropertiesChanged, which GLib's monitor follows.
  const gchar* const invalidated[] = {nullptr};
  emit(networkManager_->connection(), kNmPath, "org.freedesktop.DBus.Properties",
       "PropertiesChanged", g_variant_new("(s@a{sv}^as)", kNmName, changed(), invalidated));
  emit(networkManager_->connection(), kNmPath, kNmName, "StateChanged",
       g_variant_new("(u)", stateFor(value)));
  emit(networkManager_->connection(), kNmPath, kNmName, "PropertiesChanged",
       g_variant_new("(@a{sv})", changed()));
}

// Sent on the connection that owns logind's name, so that clients subscribed to that sender
// receive it.
void FakeSystemBus::prepareForSleep(bool sleeping) {
  emit(logind_->connection(), kLogindPath, "org.freedesktop.login1.Manager", "PrepareForSleep",
       g_variant_new("(b)", sleeping ? TRUE : FALSE));
}

}  // namespace holmvik::e2e
