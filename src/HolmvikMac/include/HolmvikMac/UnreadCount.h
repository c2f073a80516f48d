#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "Platform/LauncherBadge.h"

namespace holmvik {

// The page's notifications that are on screen and that the user has not seen
// yet, shown as the launcher icon's badge. A notification counts until it is
// clicked or closed, or until the user comes to the window; while the window
// has the focus, nothing new counts. Main thread only.
class UnreadCount {
 public:
  explicit UnreadCount(platform::LauncherBadge& badge) : badge_(badge) {}

  // A notification with this identifier was shown; a replaced one (same
  // identifier) still counts once.
  void shown(const std::string& identifier);
  // It was clicked, closed by the page, or left the screen.
  void gone(const std::string& identifier);
  void windowActive(bool active);

  std::size_t count() const { return unread_.size(); }

  // Hears every change of the published count.
  std::function<void(std::size_t)> onChange;

 private:
  void publish();

  platform::LauncherBadge& badge_;
  std::set<std::string> unread_;
  bool windowActive_ = false;
  std::size_t published_ = 0;
};

}  // namespace holmvik
