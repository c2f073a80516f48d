#include "HolmvikMac/Notifier.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace holmvik {
namespace {

using NotificationBridge::Permission;
using platform::AuthorizationStatus;

Permission permissionOf(AuthorizationStatus status) {
  switch (status) {
    case AuthorizationStatus::notDetermined:
      return Permission::notAsked;
    case AuthorizationStatus::denied:
      return Permission::denied;
    case AuthorizationStatus::authorized:
    case AuthorizationStatus::provisional:
    case AuthorizationStatus::ephemeral:
      return Permission::granted;
  }
  return Permission::notAsked;
}

constexpr const char* pageKey = "page";

}  // namespace

Notifier::Notifier(platform::NotificationCenter& center, platform::Dispatcher& dispatcher)
    : center_(center), dispatcher_(dispatcher) {}

Notifier::~Notifier() {
  if (refillTimer_ != 0) dispatcher_.cancel(refillTimer_);
}

bool Notifier::takeRoom(const std::string& identifier) {
  // A replacement adds nothing to the desktop; nor does a page whose
  // notifications go as they come.
  const bool adds = !pageIDs_.contains(identifier);
  if (room_ == 0 && adds && pageIDs_.size() >= burst) return false;
  if (room_ > 0) --room_;
  refillLater();
  return true;
}

void Notifier::refillLater() {
  // One more each interval, until the burst is whole again.
  if (refillTimer_ != 0 || room_ >= burst) return;
  refillTimer_ = dispatcher_.after(refill, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    self->refillTimer_ = 0;
    ++self->room_;
    self->refillLater();
  });
}

void Notifier::permission(platform::UniqueFunction<void(Permission)> done) {
  // Only the settings are read: the user is never asked from here. A centre
  // that never answers reads as not asked yet.
  center_.getAuthorizationStatus(platform::Completion<void(AuthorizationStatus)>(
      [done = std::move(done)](AuthorizationStatus status) { done(permissionOf(status)); },
      AuthorizationStatus::notDetermined));
}

void Notifier::show(const NotificationBridge::Shown& shown) {
  // Past the bound the page's notification is dropped before anything of it
  // is kept: nothing on screen is taken away for it.
  if (!takeRoom(shown.identifier())) return;
  platform::NotificationRequest request;
  request.identifier = shown.identifier();
  request.title = shown.title;
  request.body = shown.body;
  request.userInfo = {{pageKey, shown.id}};
  request.sound = shown.requireInteraction;
  // A tagged notification reuses its identifier, so the newer page id wins.
  pageIDs_[request.identifier] = shown.id;
  forget(request.identifier);
  order_.push_back(request.identifier);
  // Memory only: the notification itself is never withdrawn from here.
  while (order_.size() > maxRemembered) {
    pageIDs_.erase(order_.front());
    order_.pop_front();
  }
  center_.add(request);
  if (unread_) unread_->shown(request.identifier);
}

void Notifier::forget(const std::string& identifier) {
  order_.erase(std::remove(order_.begin(), order_.end(), identifier), order_.end());
}

void Notifier::close(const std::string& pageID) {
  std::vector<std::string> identifiers;
  for (auto it = pageIDs_.begin(); it != pageIDs_.end();) {
    if (it->second == pageID) {
      identifiers.push_back(it->first);
      forget(it->first);
      it = pageIDs_.erase(it);
    } else {
      ++it;
    }
  }
  if (identifiers.empty()) return;
  if (unread_) {
    for (const auto& identifier : identifiers) unread_->gone(identifier);
  }
  center_.removeDelivered(identifiers);
  center_.removePending(identifiers);
}

void Notifier::withdrawAll() {
  if (unread_) {
    for (const auto& [identifier, page] : pageIDs_) unread_->gone(identifier);
  }
  pageIDs_.clear();
  order_.clear();
  center_.removeAllDelivered(pageKey);
}

void Notifier::willPresent(const platform::NotificationRequest&,
                           platform::Completion<void(platform::PresentationOption)> done) {
  // Shown even while the app is in front; no badge.
  using platform::PresentationOption;
  done(PresentationOption::banner | PresentationOption::list | PresentationOption::sound);
}

void Notifier::didDismiss(const platform::NotificationRequest& notification) {
  const auto entry = pageIDs_.find(notification.identifier);
  const auto page = notification.userInfo.find(pageKey);
  if (entry != pageIDs_.end() && page != notification.userInfo.end() &&
      page->second != entry->second) {
    // The close of a notification already replaced: the newer one is on screen.
    return;
  }
  if (entry != pageIDs_.end()) pageIDs_.erase(entry);
  forget(notification.identifier);
  if (unread_) unread_->gone(notification.identifier);
}

void Notifier::didChooseAction(const platform::NotificationRequest& notification,
                               const std::string& action) {
  // Reported from the main loop, like a click.
  dispatcher_.post([weak = weak_from_this(), identifier = notification.identifier, action]() {
    const auto self = weak.lock();
    if (self && self->onAction) self->onAction(identifier, action);
  });
}

void Notifier::didReceive(const platform::NotificationRequest& notification,
                          platform::Completion<void()> done) {
  std::optional<std::string> pageID;
  if (const auto it = notification.userInfo.find(pageKey); it != notification.userInfo.end()) {
    pageID = it->second;
  }
  if (unread_) unread_->gone(notification.identifier);
  done();
  // The click is reported after the centre has its answer, from the main loop.
  dispatcher_.post([weak = weak_from_this(), pageID = std::move(pageID)] {
    const auto self = weak.lock();
    if (!self) return;
    if (!pageID) {
      if (self->onActivate) self->onActivate();
    } else if (self->onClick) {
      self->onClick(*pageID);
    }
  });
}

}  // namespace holmvik
