#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeBusObject.h"

namespace holmvik::e2e {

// A recording org.kde.StatusNotifierWatcher on the test's session bus, served from a
// thread of the test process, as a desktop's tray would run it. It keeps every
// RegisterStatusNotifierItem call and plays the tray: reads the item's properties,
// clicks it, reads its dbusmenu and clicks its entries.
class FakeStatusNotifierWatcher {
 public:
  struct Registration {
    std::string sender;   // the unique name that called
    std::string service;  // the argument: a bus name or an object path
  };
  struct MenuEntry {
    int id = 0;
    std::string label;
  };

  explicit FakeStatusNotifierWatcher(const std::string& busAddress);
  FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
  FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;
  ~FakeStatusNotifierWatcher();

  std::vector<Registration> registrations() const;

  // The item's property as JSON (strings, numbers, booleans; arrays of them); throws
  // std::runtime_error when the item does not answer.
  nlohmann::json property(const Registration& item, const std::string& name);
  // A left click on the item.
  void activate(const Registration& item);
  // The top level of the item's menu, as the tray shows it.
  std::vector<MenuEntry> menu(const Registration& item);
  // A click on a menu entry.
  void click(const Registration& item, int id);

  struct State;  // shared with the server thread

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<FakeBusObject> bus_;  // ends before the state it serves
};

}  // namespace holmvik::e2e
