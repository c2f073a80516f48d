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
  // The bus activates the services described here (empty at start); it reads
  // the folder again on ReloadConfig.
  const std::filesystem::path& servicesFolder() const { return services_; }

 private:
  std::filesystem::path services_;
  Process daemon_;
  std::string address_;
};

}  // namespace holmvik::e2e
