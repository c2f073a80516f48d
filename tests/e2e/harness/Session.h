#pragma once

#include <filesystem>
#include <string>

#include "Desktop.h"
#include "Process.h"
#include "SessionBus.h"
#include "TestHome.h"
#include "VirtualDisplay.h"

namespace holmvik::e2e {

// The artefacts folder of the running test: <build>/e2e-artifacts/<Suite>.<Test>/.
std::filesystem::path testArtefacts();

// A sealed desktop session: a fresh home, an Xvfb and a session bus of its own. The
// display and bus logs go to `logs`. Ends in reverse order: bus, display, then home.
class Session {
 public:
  explicit Session(const std::filesystem::path& logs);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TestHome& home() { return home_; }
  const TestHome& home() const { return home_; }
  Desktop& desktop() { return desktop_; }
  const Desktop& desktop() const { return desktop_; }
  const std::string& busAddress() const { return bus_.address(); }
  const std::filesystem::path& busServicesFolder() const { return bus_.servicesFolder(); }
  // What a program in the session runs with: the home's environment, DISPLAY and
  // DBUS_SESSION_BUS_ADDRESS.
  const Environment& environment() const { return desktop_.environment(); }

 private:
  TestHome home_;
  VirtualDisplay display_;
  SessionBus bus_;
  Desktop desktop_;
};

}  // namespace holmvik::e2e
