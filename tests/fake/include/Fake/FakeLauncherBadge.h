#pragma once

#include <cstddef>
#include <vector>

#include "Platform/LauncherBadge.h"

namespace holmvik::fake {

// Records every count the app publishes, in order.
class FakeLauncherBadge final : public platform::LauncherBadge {
 public:
  void setCount(std::size_t count) override { published.push_back(count); }

  std::vector<std::size_t> published;
};

}  // namespace holmvik::fake
