/*
 * Counts panels that open while another is up or within gap of the last one closing, and answers
 * true from the offerFrom-th in a row; a full gap with none open starts the count afresh.
 */
#include "HolmvikMac/PanelStreak.h"

namespace holmvik {

PanelStreak::PanelStreak(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

PanelStreak::~PanelStreak() {
  stopTimer();
}

void PanelStreak::stopTimer() {
  if (state_->timer) dispatcher_.cancel(*std::exchange(state_->timer, std::nullopt));
}

bool PanelStreak::opening() {
  stopTimer();
  if (!state_->recent) state_->inARow = 0;
  state_->recent = true;
  ++state_->open;
  return ++state_->inARow >= offerFrom;
}

void PanelStreak::closed() {
  if (state_->open > 0) --state_->open;
  // Only the last close starts the clock, so overlapping panels stay one streak.
  if (state_->open > 0) return;
  stopTimer();
  state_->timer = dispatcher_.after(gap, [weak = std::weak_ptr<State>(state_)] {
    if (const auto state = weak.lock()) {
      state->timer.reset();
      if (state->open == 0) state->recent = false;
    }
  });
}

void PanelStreak::reset() {
  stopTimer();
  state_->inARow = 0;
  state_->recent = state_->open > 0;
}

}  // namespace holmvik
