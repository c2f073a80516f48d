#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "Platform/Dispatcher.h"

namespace holmvik {

// How often a page may hand an address to the default browser by itself, with
// no user gesture: at most `limit` opens in any `window` of time. A page that
// calls window.open in a loop would otherwise open one browser tab per call.
// The user's own clicks are not counted. Main thread only.
class BrowserOpenLimit {
 public:
  static constexpr std::size_t defaultLimit = 3;
  static constexpr std::chrono::milliseconds defaultWindow{10'000};

  explicit BrowserOpenLimit(platform::Dispatcher& dispatcher, std::size_t limit = defaultLimit,
                            std::chrono::milliseconds window = defaultWindow);

  // True, and counted, when one more open fits in the current window.
  bool take();

 private:
  platform::Dispatcher& dispatcher_;
  std::size_t limit_;
  std::chrono::milliseconds window_;
  // Shared with the timers that give each open back once its window has
  // passed; they do nothing once the limit is gone.
  std::shared_ptr<std::size_t> recent_ = std::make_shared<std::size_t>(0);
};

}  // namespace holmvik
