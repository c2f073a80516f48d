#include "HolmvikMac/UnreadCount.h"

namespace holmvik {

void UnreadCount::shown(const std::string& identifier) {
  // The user is looking at the page already.
  if (windowActive_) return;
  unread_.insert(identifier);
  publish();
}

void UnreadCount::gone(const std::string& identifier) {
  unread_.erase(identifier);
  publish();
}

void UnreadCount::windowActive(bool active) {
  windowActive_ = active;
  if (active) unread_.clear();
  publish();
}

void UnreadCount::publish() {
  // Only changes reach the desktop: every update wakes the dock.
  if (unread_.size() == published_) return;
  published_ = unread_.size();
  badge_.setCount(published_);
  if (onChange) onChange(published_);
}

}  // namespace holmvik
