// A recording notification server: every Notify with the time it arrived, one JSON line each.
#include "BaselineNotifications.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/ObjectRef.h"

namespace holmvik::bench {
namespace {

using holmvik::gtk::GErrorPtr;
using holmvik::gtk::GRef;
using nlohmann::json;

// Runs from the main loop, not inside a signal handler, so calling GLib here is allowed. Returning
// G_SOURCE_REMOVE drops the source after its first signal.
gboolean quitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Wall-clock milliseconds since the Unix epoch, so times can be set against those of other
// processes. GLib counts microseconds, and dividing by 1000.0 keeps the fraction: 1500 becomes
// 1.5.
double epochMs() {
  return static_cast<double>(g_get_real_time()) / 1000.0;
}

// GDBus checks incoming arguments against these signatures before it calls the handler, which is
// why onNotificationCall reads its parameters without testing their types.
constexpr const char* kNotificationsXml = R"(<node>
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
  </interface>
</node>)";

// Lives on the stack of recordNotifications and reaches the handler as user data. The counter is
// raised before use, so the first id is 1; 0 in a Notify call means that nothing is replaced.
struct Recorder {
  std::ofstream record;
  guint32 next = 0;
};

// Each branch must answer the invocation exactly once, or the caller would wait until its call
// times out.
void onNotificationCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer data) {
  auto* recorder = static_cast<Recorder*>(data);
  // Taken before the parameters are read and the line is written, so that work does not delay the
  // recorded time.
  const double received = epochMs();
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app = nullptr, *summary = nullptr;
    guint32 replaces = 0;
    // "&s" borrows the string from params instead of copying it; the pointers are used only while
    // params is alive.
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 3, "&s", &summary);
    // A replacing call keeps its id and leaves the counter alone: calls replacing 0, 0, 1, 0 are
    // answered 1, 2, 1, 3.
    const guint32 id = replaces ? replaces : ++recorder->next;
    // std::endl flushes each line, so a reader following the file sees a call as soon as it is
    // recorded.
    recorder->record << json{{"method", "Notify"},
                             {"t", received},
                             {"id", id},
                             {"app_name", app},
                             {"summary", summary}}
                            .dump()
                     << std::endl;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    // A null value sends an empty reply, as the method has no out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "GetCapabilities") {
    // The "^as" format finds the end of the array by its closing nullptr.
    const gchar* caps[] = {"actions", "body", "persistence", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "holmvik-bench", "holmvik", "1.0", "1.2"));
  } else {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
  }
}

}  // namespace

int recordNotifications(const std::string& file) {
  Recorder recorder;
  // Appending keeps the lines of earlier runs.
  recorder.record.open(file, std::ios::app);
  GError* raw = nullptr;
  GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) {
    std::cerr << "no session bus: " << (error ? error->message : "?") << "\n";
    return 1;
  }
  std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> info(
      g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr), g_dbus_node_info_unref);
  static const GDBusInterfaceVTable vtable{onNotificationCall, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name already
  // finds the object behind it.
  if (!g_dbus_connection_register_object(bus.get(), "/org/freedesktop/Notifications",
                                         info->interfaces[0], &vtable, &recorder, nullptr,
                                         nullptr)) {
    return 1;
  }
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                g_main_loop_unref);
  // With DO_NOT_QUEUE, a name held by another server is reported as lost at once instead of being
  // waited for. Both callbacks are delivered through the main loop, so "ready" appears only once
  // it runs.
  const guint owner = g_bus_own_name_on_connection(
      bus.get(), "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      +[](GDBusConnection*, const gchar*, gpointer) { std::cout << "ready" << std::endl; },
      +[](GDBusConnection*, const gchar*, gpointer data) {
        std::cerr << "cannot own org.freedesktop.Notifications\n";
        g_main_loop_quit(static_cast<GMainLoop*>(data));
      },
      loop.get(), nullptr);
  g_unix_signal_add(SIGTERM, quitLoop, loop.get());
  g_unix_signal_add(SIGINT, quitLoop, loop.get());
  g_main_loop_run(loop.get());
  g_bus_unown_name(owner);
  return 0;
}

}  // namespace holmvik::bench
