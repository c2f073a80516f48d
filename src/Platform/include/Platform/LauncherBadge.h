#pragma once

#include <cstddef>

namespace holmvik::platform {

// The count the desktop shows on the app's launcher icon (the dock's badge).
// Main thread only.
class LauncherBadge {
 public:
  virtual ~LauncherBadge() = default;
  // Zero hides the badge.
  virtual void setCount(std::size_t count) = 0;
};

}  // namespace holmvik::platform
