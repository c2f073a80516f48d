// Started the way the desktop's menu starts it, through D-Bus activation (the
// bus runs the app as a GApplication service, with the launcher's startup
// token), the app ends once the user quits, as it does when started directly.
// Both times from Quit to the end of the process are printed.

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

#include "E2eTest.h"
#include "Paths.h"

namespace holmvik::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string appId() {
  return paths::appId() + ".Demo";
}

std::string objectPath(const std::string& id) {
  std::string path = "/" + id;
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

// A process that has ended: gone, or a zombie its parent (the bus) has not reaped yet.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

GVariant* call(GDBusConnection* bus, const char* destination, const std::string& path,
               const char* interface, const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, destination, path.c_str(), interface, method, parameters,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  return reply;
}

class Activation : public E2eTest {};

TEST_F(Activation, QuitEndsAnAppTheBusStarted) {
  // Signed in once, started directly: the next start opens the workspace.
  startAndSignIn({}, false);
  const auto directAsked = Clock::now();
  ASSERT_TRUE(quitApp());
  std::cout
      << "started directly, quit to process end: "
      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - directAsked).count()
      << " ms\n";

  const std::string id = appId();
  std::ofstream(busServicesFolder() / (id + ".service"))
      << "[D-BUS Service]\nName=" << id << "\nExec=" << paths::app() << " --gapplication-service\n";

  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      busAddress().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");
  // The session's environment for what the bus starts, as a desktop session sets it.
  GVariantBuilder env;
  g_variant_builder_init(&env, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : appEnvironment({})) {
    g_variant_builder_add(&env, "{ss}", key.c_str(), value.c_str());
  }
  const char* dbus = "org.freedesktop.DBus";
  g_variant_unref(call(bus, dbus, "/org/freedesktop/DBus", dbus, "UpdateActivationEnvironment",
                       g_variant_new("(a{ss})", &env)));
  g_variant_unref(call(bus, dbus, "/org/freedesktop/DBus", dbus, "ReloadConfig", nullptr));

  // The desktop's launcher activates the app by calling it, with a startup
  // token; the bus starts it.
  GVariantBuilder platformData;
  g_variant_builder_init(&platformData, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&platformData, "{sv}", "activation-token",
                        g_variant_new_string("e2e-launcher_TIME0"));
  g_variant_builder_add(&platformData, "{sv}", "desktop-startup-id",
                        g_variant_new_string("e2e-launcher_TIME0"));
  GVariant* activated = call(bus, id.c_str(), objectPath(id), "org.freedesktop.Application",
                             "Activate", g_variant_new("(a{sv})", &platformData));
  ASSERT_NE(activated, nullptr);
  g_variant_unref(activated);
  GVariant* owner = call(bus, dbus, "/org/freedesktop/DBus", dbus, "GetConnectionUnixProcessID",
                         g_variant_new("(s)", id.c_str()));
  ASSERT_NE(owner, nullptr);
  guint32 pid = 0;
  g_variant_get(owner, "(u)", &pid);
  g_variant_unref(owner);
  g_object_unref(bus);

  Probe probe(home().runtime() / "probe.sock");
  ASSERT_TRUE(probe.connect(30s));
  // The workspace, with the engine's processes running.
  ASSERT_TRUE(waitFor(
      [&] {
        return probe.state().value("screen", "") == "web" &&
               probe.eval("document.readyState") == "complete";
      },
      60s))
      << probe.state().dump();

  const auto asked = Clock::now();
  probe.quit();
  const bool quit = waitFor([&] { return ended(static_cast<pid_t>(pid)); }, 20s);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
  RecordProperty("quitMilliseconds", std::to_string(ms));
  std::cout << "started by the bus, quit to process end: " << ms << " ms\n";
  // A hang check only; the figure is in the test's output.
  EXPECT_TRUE(quit) << "still running " << ms << " ms after Quit";
}

}  // namespace
}  // namespace holmvik::e2e
