/*
 * Ties a served D-Bus object and a watch on a bus name to the lifetime of C++ objects. Both
 * classes hand GDBus a bare `this`, and their static callbacks cast it back and call the stored
 * functions. Those are called without a check for empty, so the owner must supply them. An id_ of
 * zero means nothing is registered, and the destructors then do nothing.
 */
#include "support/DBusExport.h"

#include <utility>

namespace holmvik::gtk {

// The GDBus calls arrive on the main context the object was registered from,
// and none after unregistering, so `self` is alive whenever they run.
DBusExport::DBusExport(GDBusConnection* connection, const std::string& path,
                       GDBusInterfaceInfo* interface, MethodCall call, PropertyRead read)
    : connection_(retain(connection)), call_(std::move(call)), read_(std::move(read)) {
  if (!connection_ || !interface) return;
  // The null is the place of a property setter; this class takes only a reader.
  static const GDBusInterfaceVTable vtable{
      &DBusExport::onCall, &DBusExport::onGetProperty, nullptr, {}};
  GError* error = nullptr;
  // On failure, for example when the path already serves this interface, the id is 0 and
  // registered() stays false.
  id_ = g_dbus_connection_register_object(connection_.get(), path.c_str(), interface, &vtable, this,
                                          nullptr, &error);
  GErrorPtr owned(error);
  if (owned) g_warning("%s not served: %s", interface->name, owned->message);
}

DBusExport::~DBusExport() {
  if (id_ != 0) g_dbus_connection_unregister_object(connection_.get(), id_);
}

void DBusExport::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
  // Every path through call_ must answer the invocation, or the remote caller waits until its
  // timeout.
  static_cast<DBusExport*>(self)->call_(method, parameters, invocation);
}

GVariant* DBusExport::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                    const gchar* interface, const gchar* property, GError** error,
                                    gpointer self) {
  GVariant* value = static_cast<DBusExport*>(self)->read_(property);
  // GDBus requires an error to be set whenever a getter returns null.
  if (!value) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s has no property %s",
                interface, property);
  }
  return value;
}

DBusNameWatch::DBusNameWatch(GDBusConnection* connection, const std::string& name,
                             std::function<void(const std::string&)> appeared,
                             std::function<void()> vanished)
    : appeared_(std::move(appeared)), vanished_(std::move(vanished)) {
  if (!connection) return;
  // GLib also reports a name that has no owner at the start, so `vanished` can come before any
  // `appeared`. The flags do not ask the bus to start the service.
  id_ = g_bus_watch_name_on_connection(connection, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &DBusNameWatch::onAppeared, &DBusNameWatch::onVanished, this,
                                       nullptr);
}

DBusNameWatch::~DBusNameWatch() {
  // No callback runs after this.
  if (id_ != 0) g_bus_unwatch_name(id_);
}

void DBusNameWatch::onAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  // A std::string must not be built from a null pointer.
  static_cast<DBusNameWatch*>(self)->appeared_(owner ? owner : "");
}

void DBusNameWatch::onVanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<DBusNameWatch*>(self)->vanished_();
}

}  // namespace holmvik::gtk
