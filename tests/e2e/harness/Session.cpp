#include "Session.h"

#include <gtest/gtest.h>

#include "Paths.h"

namespace holmvik::e2e {
namespace {

Environment withSession(Environment env, const VirtualDisplay& display, const std::string& bus) {
  if (display.wayland()) {
    env["WAYLAND_DISPLAY"] = display.name();
    env["GDK_BACKEND"] = "wayland";
  } else {
    env["DISPLAY"] = display.name();
  }
  env["DBUS_SESSION_BUS_ADDRESS"] = bus;
  return env;
}

}  // namespace

std::filesystem::path testArtefacts() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // The same test on Wayland runs beside its X11 run: each clears and writes
  // a folder of its own.
  if (VirtualDisplay::waylandRequested()) name += ".wayland";
  return paths::artefacts() / name;
}

// Members initialise in declaration order: the desktop's environment needs the display's name and
// the bus address, so both come earlier.
Session::Session(const std::filesystem::path& logs)
    : display_(home_.environment(), logs / "xvfb.log"),
      bus_(home_.environment(), home_.runtime() / "bus", logs / "dbus.log"),
      desktop_(withSession(home_.environment(), display_, bus_.address()), display_.name()) {}

}  // namespace holmvik::e2e
