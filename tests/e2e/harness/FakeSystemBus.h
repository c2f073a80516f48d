#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeBusObject.h"
#include "Process.h"
#include "SessionBus.h"

namespace holmvik::e2e {

// A private system bus for one test, with the two system services the app
// listens to: NetworkManager (GLib's network monitor reads its Connectivity
// property and follows its PropertiesChanged) and logind (PrepareForSleep).
// The app finds it through DBUS_SYSTEM_BUS_ADDRESS.
class FakeSystemBus {
 public:
  // NetworkManager's NMConnectivityState.
  enum class Connectivity : unsigned { none = 1, portal = 2, limited = 3, full = 4 };

  FakeSystemBus(const Environment& env, const std::filesystem::path& folder,
                const std::filesystem::path& log);
  ~FakeSystemBus();
  FakeSystemBus(const FakeSystemBus&) = delete;
  FakeSystemBus& operator=(const FakeSystemBus&) = delete;

  const std::string& address() const { return bus_.address(); }

  // As NetworkManager does when the connection goes or comes.
  void setConnectivity(Connectivity connectivity);
  // As logind does around a suspend: true before it, false after the wake.
  void prepareForSleep(bool sleeping);

 private:
  SessionBus bus_;
  std::atomic<unsigned> connectivity_{static_cast<unsigned>(Connectivity::full)};
  std::unique_ptr<FakeBusObject> networkManager_;
  std::unique_ptr<FakeBusObject> logind_;
};

}  // namespace holmvik::e2e
