#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeBusObject.h"

namespace holmvik::e2e {

// A recording org.freedesktop.Notifications server on the test's session bus, served
// from a thread of the test process. Every Notify and CloseNotification call is kept
// and appended as one JSON line to a record file:
//   {"method":"Notify","id":1,"app_name":..,"replaces_id":0,"app_icon":..,"summary":..,
//    "body":..,"actions":[..],"hints":{..},"expire_timeout":-1}
//   {"method":"CloseNotification","id":1}
class FakeNotifications {
 public:
  // A server that `answers` nothing takes the name and records the calls, but leaves
  // every call without a reply, as a hung notification daemon does.
  FakeNotifications(const std::string& busAddress, const std::filesystem::path& record,
                    bool answers = true);
  FakeNotifications(const FakeNotifications&) = delete;
  FakeNotifications& operator=(const FakeNotifications&) = delete;
  ~FakeNotifications();

  std::vector<nlohmann::json> calls() const;
  // The Notify calls only.
  std::vector<nlohmann::json> shown() const;

  // What a click on a notification sends: ActivationToken(id, token),
  // ActionInvoked(id, action), then NotificationClosed(id, 2).
  void invokeAction(std::uint32_t id, const std::string& action = "default");
  // The server closes a notification by itself: NotificationClosed(id, reason), 1 for
  // expired, 2 for dismissed by the user.
  void closeFromServer(std::uint32_t id, std::uint32_t reason = 2);
  // The notifications on screen: shown and neither replaced away nor closed.
  std::vector<std::uint32_t> live() const;

  struct State;  // shared with the server thread

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<FakeBusObject> bus_;  // ends before the state it serves
};

}  // namespace holmvik::e2e
