#pragma once

#include <cstddef>
#include <functional>

#include "MacCore/Texts.h"
#include "MacCore/Wording.h"
#include "Platform/StatusItem.h"

namespace holmvik {

// The app's status item while it runs: its menu (show the window, quit), a
// click that shows the window, and how it looks: waiting notifications make it
// ask for attention and show their number. Main thread only.
class StatusPresence {
 public:
  StatusPresence(platform::StatusItem& item, const Wording& wording)
      : item_(item), texts_(wording) {}

  // Puts the item up; both handlers run on the main thread.
  void install(std::function<void()> showWindow, std::function<void()> quit);
  // The number of notifications the user has not seen changed.
  void unreadChanged(std::size_t count);

  // How the item looks with `count` unseen notifications.
  static platform::StatusItemState stateFor(std::size_t count, const Texts& texts);

 private:
  platform::StatusItem& item_;
  const Texts texts_;
  bool installed_ = false;
  std::size_t count_ = 0;
};

}  // namespace holmvik
