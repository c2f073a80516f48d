/*
 * Turns an unread count into the state of a status item, and gives that item a menu to show the
 * window or quit.
 */
#include "HolmvikMac/StatusPresence.h"

#include <string>
#include <utility>
#include <vector>

namespace holmvik {

platform::StatusItemState StatusPresence::stateFor(std::size_t count, const Texts& texts) {
  platform::StatusItemState state;
  state.count = count;
  state.needsAttention = count > 0;
  state.title = "Holmvik";
  if (count > 0) state.detail = texts(Text::unread, std::to_string(count));
  return state;
}

void StatusPresence::install(std::function<void()> showWindow, std::function<void()> quit) {
  if (installed_) return;
  installed_ = true;
  using Key = Text;
  std::vector<platform::StatusMenuEntry> menu;
  // A copy, because the item itself takes the same callback below.
  menu.push_back({texts_(Key::showWindow), showWindow});
  menu.push_back({texts_(Key::quit), std::move(quit)});
  item_.install(std::move(menu), std::move(showWindow));
  item_.update(stateFor(count_, texts_));
}

void StatusPresence::unreadChanged(std::size_t count) {
  if (count == count_) return;
  count_ = count;
  // Before install() the count is only stored; install() then passes it on.
  if (installed_) item_.update(stateFor(count_, texts_));
}

}  // namespace holmvik
