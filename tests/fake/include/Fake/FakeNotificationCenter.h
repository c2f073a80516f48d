#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fake/Capture.h"
#include "Platform/Dispatcher.h"
#include "Platform/NotificationCenter.h"

namespace holmvik::fake {

// A notification centre whose settings the test sets. Completions are posted
// to the dispatcher. The test plays the user clicking a notification.
class FakeNotificationCenter final : public platform::NotificationCenter {
 public:
  explicit FakeNotificationCenter(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void getAuthorizationStatus(
      platform::Completion<void(platform::AuthorizationStatus)> done) override;
  // Answers `grantAnswer`/`errorAnswer`. An undetermined status then becomes
  // authorized or denied, as on the system.
  void requestAuthorization(
      platform::AuthorizationOption options,
      platform::Completion<void(bool granted, std::optional<std::string> error)> done) override;
  void add(const platform::NotificationRequest& request) override { added.push_back(request); }
  void removeDelivered(const std::vector<std::string>& identifiers) override {
    removedDelivered.push_back(identifiers);
  }
  void removePending(const std::vector<std::string>& identifiers) override {
    removedPending.push_back(identifiers);
  }
  void removeAllDelivered(const std::string& userInfoKey) override {
    removedAll.push_back(userInfoKey);
  }
  void setDelegate(std::weak_ptr<platform::NotificationCenterDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  std::shared_ptr<platform::NotificationCenterDelegate> delegate() const {
    return delegate_.lock();
  }

  // The user clicks `notification`; nothing happens without a delegate.
  Done click(const platform::NotificationRequest& notification);
  // The server closes `notification` (dismissed, expired or withdrawn).
  void dismiss(const platform::NotificationRequest& notification) {
    if (auto d = delegate()) d->didDismiss(notification);
  }
  // The user chooses one of the notification's actions.
  void chooseAction(const platform::NotificationRequest& notification, const std::string& action) {
    if (auto d = delegate()) d->didChooseAction(notification, action);
  }
  // A notification is about to be shown while the app is in front.
  Capture<platform::PresentationOption> present(const platform::NotificationRequest& notification);

  platform::AuthorizationStatus status = platform::AuthorizationStatus::notDetermined;
  // A service that takes the question and does not answer yet: status queries
  // wait in `heldStatusQueries` until the test answers them.
  bool holdStatusQueries = false;
  std::vector<platform::Completion<void(platform::AuthorizationStatus)>> heldStatusQueries;
  bool grantAnswer = true;
  std::optional<std::string> errorAnswer;

  std::vector<platform::AuthorizationOption> authorizationRequests;  // the options of each request
  std::size_t statusQueries = 0;
  std::vector<platform::NotificationRequest> added;
  std::vector<std::vector<std::string>> removedDelivered;
  std::vector<std::vector<std::string>> removedPending;
  std::vector<std::string> removedAll;  // the key of each removeAllDelivered

 private:
  platform::Dispatcher& dispatcher_;
  std::weak_ptr<platform::NotificationCenterDelegate> delegate_;
};

}  // namespace holmvik::fake
