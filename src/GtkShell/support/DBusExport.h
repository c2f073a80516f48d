#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "support/ObjectRef.h"

namespace holmvik::gtk {

// One D-Bus interface served at an object path for as long as this lives,
// with its calls and property reads handed to the owner's functions on the
// main thread. Not registered (and silent) without a connection.
class DBusExport {
 public:
  // Answers the call through `invocation` (which it then owns).
  using MethodCall = std::function<void(const std::string& method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation)>;
  // A new (floating) value, or null for an unknown property.
  using PropertyRead = std::function<GVariant*(const std::string& property)>;

  DBusExport(GDBusConnection* connection, const std::string& path, GDBusInterfaceInfo* interface,
             MethodCall call, PropertyRead read);
  ~DBusExport();
  DBusExport(const DBusExport&) = delete;
  DBusExport& operator=(const DBusExport&) = delete;

  bool registered() const { return id_ != 0; }

 private:
  static void onCall(GDBusConnection*, const gchar* sender, const gchar* path,
                     const gchar* interface, const gchar* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);

  GRef<GDBusConnection> connection_;
  MethodCall call_;
  PropertyRead read_;
  guint id_ = 0;
};

// Follows who owns a well-known name on the bus: `appeared` with the owner's
// unique name each time the name gets an owner (also at once when it has one),
// `vanished` when it loses it. Callbacks stop when this ends.
class DBusNameWatch {
 public:
  DBusNameWatch(GDBusConnection* connection, const std::string& name,
                std::function<void(const std::string& owner)> appeared,
                std::function<void()> vanished);
  ~DBusNameWatch();
  DBusNameWatch(const DBusNameWatch&) = delete;
  DBusNameWatch& operator=(const DBusNameWatch&) = delete;

 private:
  static void onAppeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void onVanished(GDBusConnection*, const gchar* name, gpointer self);

  std::function<void(const std::string&)> appeared_;
  std::function<void()> vanished_;
  guint id_ = 0;
};

}  // namespace holmvik::gtk
