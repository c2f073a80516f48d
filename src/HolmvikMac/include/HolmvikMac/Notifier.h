#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "HolmvikMac/UnreadCount.h"
#include "MacCore/NotificationBridge.h"
#include "Platform/Dispatcher.h"
#include "Platform/NotificationCenter.h"

namespace holmvik {

// Turns the page's notifications into system notifications and reports clicks.
// It is the notification centre's delegate. Main thread only.
class Notifier : public platform::NotificationCenterDelegate,
                 public std::enable_shared_from_this<Notifier> {
 public:
  Notifier(platform::NotificationCenter& center, platform::Dispatcher& dispatcher);

  // The most page ids kept for closing. Past it the oldest entry is forgotten
  // but its notification stays on screen: only the page or the user takes a
  // notification away. The desktop's server bounds its own list and reports
  // what it drops, so only a server that keeps everything ever gets here.
  static constexpr std::size_t maxRemembered = 10000;

  // How many of the page's notifications may come at once, and how soon
  // room for another comes back. While that many of them are on the desktop,
  // a page that asks for more (a loop) gets them dropped, never shown: a
  // burst of unread messages fits, and so does one a second for ever.
  // Nothing shown is ever withdrawn for it.
  static constexpr std::size_t burst = 30;
  static constexpr std::chrono::milliseconds refill{1000};

  ~Notifier() override;

  platform::NotificationCenter& center() { return center_; }

  // Reads the settings; never asks the user. `done` runs once on the main thread.
  void permission(platform::UniqueFunction<void(NotificationBridge::Permission)> done);
  void show(const NotificationBridge::Shown& shown);
  void close(const std::string& pageID);
  // Takes every notification of the page off the desktop, also those an
  // earlier run left there, and forgets them: the company that showed them
  // has been left, and a click must not reach the next company's page.
  void withdrawAll();

  // Called with the page's notification id on a click; may be empty.
  std::function<void(const std::string& pageID)> onClick;
  // Called when a notification without a page id is clicked.
  std::function<void()> onActivate;
  // Called with the notification's identifier and the action the user chose.
  std::function<void(const std::string& identifier, const std::string& action)> onAction;

  // Counts the page's notifications until they are seen; none: not counted.
  void setUnreadCount(std::shared_ptr<UnreadCount> unread) { unread_ = std::move(unread); }

  const std::map<std::string, std::string>& pageIDs() const { return pageIDs_; }

  void willPresent(const platform::NotificationRequest& notification,
                   platform::Completion<void(platform::PresentationOption options)> done) override;
  void didReceive(const platform::NotificationRequest& notification,
                  platform::Completion<void()> done) override;
  // Forgets the notification's page id, so that the map keeps only what is on
  // screen; a late report of one that a newer notification with the same
  // identifier replaced leaves the newer one's entry.
  void didDismiss(const platform::NotificationRequest& notification) override;
  void didChooseAction(const platform::NotificationRequest& notification,
                       const std::string& action) override;

 private:
  platform::NotificationCenter& center_;
  platform::Dispatcher& dispatcher_;
  std::map<std::string, std::string> pageIDs_;
  std::deque<std::string> order_;  // the identifiers of pageIDs_, oldest first

  void forget(const std::string& identifier);
  bool takeRoom(const std::string& identifier);
  void refillLater();
  std::shared_ptr<UnreadCount> unread_;
  std::size_t room_ = burst;  // notifications the page may still show at once
  platform::Dispatcher::TimerId refillTimer_ = 0;
};

}  // namespace holmvik
