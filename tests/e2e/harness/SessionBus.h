#pragma once

#include <filesystem>
#include <string>

#include "Process.h"

namespace holmvik::e2e {

// A private session D-Bus for one test, so that nothing reaches the user's session
// and nothing is auto-launched behind the test's back.
class SessionBus {
 public:
  SessionBus(const Environment& env, const std::filesystem::path& socket,
             const std::filesystem::path& log);
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& address() const { return address_; }  // DBUS_SESSION_BUS_ADDRESS

 private:
  Process daemon_;
  std::string address_;
};

}  // namespace holmvik::e2e
