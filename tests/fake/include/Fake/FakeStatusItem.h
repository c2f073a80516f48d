#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "Platform/StatusItem.h"

namespace holmvik::fake {

// Records the status item's menu and every state it is given; the test plays
// the user clicking the item or one of its entries.
class FakeStatusItem final : public platform::StatusItem {
 public:
  void install(std::vector<platform::StatusMenuEntry> entries,
               std::function<void()> onActivate) override {
    ++installCount;
    menu = std::move(entries);
    activated = std::move(onActivate);
  }
  void update(const platform::StatusItemState& state) override { states.push_back(state); }

  std::size_t installCount = 0;
  std::vector<platform::StatusMenuEntry> menu;
  std::function<void()> activated;
  std::vector<platform::StatusItemState> states;
};

}  // namespace holmvik::fake
