#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace holmvik::platform {

// How the status item looks. The platform shows `count` on the icon where it
// can, and marks the item as wanting attention where it has such a state.
struct StatusItemState {
  std::size_t count = 0;
  bool needsAttention = false;
  std::string title;   // the item's name and its tooltip's first line
  std::string detail;  // the tooltip's second line; empty for none
};

// An entry of the item's own menu.
struct StatusMenuEntry {
  std::string title;
  std::function<void()> chosen;
};

// The app's icon in the desktop's status area (the menu bar's status items, a
// panel's tray). Where the desktop shows none, the calls do nothing and
// nothing waits. Main thread only; the handlers are called on it.
class StatusItem {
 public:
  virtual ~StatusItem() = default;

  // Puts the item up with its menu; `activated` runs when the user clicks the
  // item itself. Called once.
  virtual void install(std::vector<StatusMenuEntry> menu, std::function<void()> activated) = 0;
  virtual void update(const StatusItemState& state) = 0;
};

}  // namespace holmvik::platform
