#pragma once

#include <cstddef>

#include "Platform/LoginItem.h"

namespace holmvik::fake {

// The system's login record as one flag the test may change behind the app's
// back; `refuses` makes every change fail and leaves the flag as it is.
class FakeLoginItem final : public platform::LoginItem {
 public:
  bool isEnabled() const override { return enabled; }
  bool setEnabled(bool on) override {
    ++setCount;
    if (refuses) return false;
    enabled = on;
    return true;
  }

  bool enabled = false;
  bool refuses = false;
  std::size_t setCount = 0;
};

}  // namespace holmvik::fake
