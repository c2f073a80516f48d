#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <thread>

namespace holmvik::e2e {

// One D-Bus object under a well-known name on the test's session bus, served from
// a thread of the test process on a connection of its own, as a desktop service
// runs it. The fakes of desktop services are built on it.
class FakeBusObject {
 public:
  struct Spec {
    const char* name;           // the well-known name to own
    const char* path;           // the object's path
    const char* introspection;  // XML of one interface
    const GDBusInterfaceVTable* vtable;
    gpointer data;  // the vtable's user data; must outlive this object
  };

  // Throws std::runtime_error when it cannot connect, register or own the name.
  FakeBusObject(const std::string& busAddress, const Spec& spec);
  FakeBusObject(const FakeBusObject&) = delete;
  FakeBusObject& operator=(const FakeBusObject&) = delete;
  ~FakeBusObject();  // stops, then closes the connection

  // Ends the serving thread; no handler runs after it.
  void stop();
  GDBusConnection* connection() const { return connection_.get(); }

 private:
  struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
  };
  std::unique_ptr<GMainContext, Unref> context_;
  std::unique_ptr<GMainLoop, Unref> loop_;
  std::unique_ptr<GDBusConnection, Unref> connection_;
  std::thread thread_;
};

}  // namespace holmvik::e2e
