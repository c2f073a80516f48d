#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "Platform/Dispatcher.h"

namespace holmvik {

// Tells a page that shows panel after panel (an alert() in a loop) from one
// that asks now and then. A panel counts as the next in a row when the page
// asks for it while another is up or within `gap` of the last one closing;
// from the `offerFrom`-th in a row on, the user is offered to stop the page's
// panels. Main thread only.
class PanelStreak {
 public:
  static constexpr std::size_t offerFrom = 3;
  // Longer than a loop needs between one panel and the next, shorter than a
  // person takes to do something that makes an honest page ask again.
  static constexpr std::chrono::milliseconds gap{1'000};

  explicit PanelStreak(platform::Dispatcher& dispatcher);
  ~PanelStreak();
  PanelStreak(const PanelStreak&) = delete;
  PanelStreak& operator=(const PanelStreak&) = delete;

  // A panel opens; true when it is the offerFrom-th or a later one in a row.
  bool opening();
  // A panel closed; the row goes on if the next one comes within `gap`.
  void closed();
  // A new page: no row.
  void reset();

 private:
  struct State {
    std::size_t inARow = 0;
    std::size_t open = 0;
    bool recent = false;  // a panel is up, or one closed less than `gap` ago
    std::optional<platform::Dispatcher::TimerId> timer;
  };
  void stopTimer();

  platform::Dispatcher& dispatcher_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace holmvik
