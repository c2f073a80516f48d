/*
 * Serves one D-Bus object from a thread with a GLib main context of its own. The constructor
 * starts the thread, which connects, registers the object and takes the name, and then waits for
 * the outcome, so it either returns with the object on the bus or throws. Shutting down needs a
 * fixed order: end the loop, join the thread, close the connection.
 */
#include "FakeBusObject.h"

#include <future>
#include <stdexcept>

namespace holmvik::e2e {
namespace {

struct NodeDeleter {
  void operator()(GDBusNodeInfo* node) const { g_dbus_node_info_unref(node); }
};
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

std::string messageOf(const Error& error, const char* otherwise) {
  return error ? error->message : otherwise;
}

// Connects, registers the object and owns the name, on the calling thread's
// default context; an empty answer when all went well.
std::string serve(GDBusConnection** connection, const std::string& busAddress,
                  const FakeBusObject::Spec& spec) {
  GError* raw = nullptr;
  *connection = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  Error error(raw);
  if (!*connection) return messageOf(error, "no connection");
  // GLib wants an error pointer to be null before each call that may set it, hence the reset
  // before every step.
  raw = nullptr;
  std::unique_ptr<GDBusNodeInfo, NodeDeleter> node(
      g_dbus_node_info_new_for_xml(spec.introspection, &raw));
  error.reset(raw);
  if (!node) return messageOf(error, "bad introspection");
  raw = nullptr;
  // The object is registered before the name is requested, so a client that sees the name finds
  // the object behind it. Only the first interface of the XML is served.
  if (!g_dbus_connection_register_object(*connection, spec.path, node->interfaces[0], spec.vtable,
                                         spec.data, nullptr, &raw)) {
    error.reset(raw);
    return messageOf(error, "cannot register the object");
  }
  raw = nullptr;
  // 4: do not queue for the name; answer 1 means it is ours.
  GVariant* reply = g_dbus_connection_call_sync(
      *connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", spec.name, 4u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
  error.reset(raw);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  }
  // A failed call leaves the result at 0, so it is reported in the same way as a name that someone
  // else owns.
  return result == 1 ? std::string() : "cannot own " + std::string(spec.name);
}

}  // namespace

FakeBusObject::FakeBusObject(const std::string& busAddress, const Spec& spec)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
  std::promise<std::string> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, busAddress, spec, &ready] {
    // GDBus runs the vtable's handlers on the context that is the thread's default at
    // registration, so this has to come before serve().
    g_main_context_push_thread_default(context_.get());
    GDBusConnection* connection = nullptr;
    const std::string failure = serve(&connection, busAddress, spec);
    connection_.reset(connection);  // read by the test's thread once `ready` is set
    ready.set_value(failure);
    if (failure.empty()) g_main_loop_run(loop_.get());
    // Sending is asynchronous; this pushes out replies and signals still queued when the loop
    // ended.
    if (connection) g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    g_main_context_pop_thread_default(context_.get());
  });
  const std::string failure = started.get();
  if (!failure.empty()) {
    // Destroying a joinable std::thread ends the process, so the thread is joined before the
    // exception leaves.
    thread_.join();
    throw std::runtime_error(std::string("fake ") + spec.name + ": " + failure);
  }
}

FakeBusObject::~FakeBusObject() {
  stop();
  if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

void FakeBusObject::stop() {
  // Makes a second call harmless: an owner may stop the server early, and the destructor calls
  // this again.
  if (!thread_.joinable()) return;
  // Queued on the server's own context, so that a quit cannot come before its loop runs.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return gboolean(G_SOURCE_REMOVE);
      },
      loop_.get(), nullptr);
  g_source_attach(quit, context_.get());
  // The context holds its own reference after the attach, so ours can go.
  g_source_unref(quit);
  thread_.join();
}

}  // namespace holmvik::e2e
