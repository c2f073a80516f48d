#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BitFlags.h"
#include "Platform/Completion.h"

namespace holmvik::platform {

enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// A button on a notification.
struct NotificationAction {
  std::string identifier;
  std::string title;
};

struct NotificationRequest {
  std::string identifier;  // a request with an identifier in use replaces the older one
  std::string title;
  std::string body;
  std::map<std::string, std::string> userInfo;
  bool sound = false;
  // Buttons besides the click on the notification itself.
  std::vector<NotificationAction> actions;
};

// How a notification is presented while the app is in front.
enum class PresentationOption : unsigned { none = 0, badge = 1, sound = 2, list = 8, banner = 16 };
template <>
struct IsBitFlags<PresentationOption> : std::true_type {};

// What the app asks permission for.
enum class AuthorizationOption : unsigned { badge = 1, sound = 2, alert = 4 };
template <>
struct IsBitFlags<AuthorizationOption> : std::true_type {};

// Events of the system notification centre, on the main thread.
class NotificationCenterDelegate {
 public:
  virtual ~NotificationCenterDelegate() = default;
  // A notification is about to be shown while the app is in front.
  virtual void willPresent(const NotificationRequest& notification,
                           Completion<void(PresentationOption options)> done) = 0;
  // The user clicked a notification of this app.
  virtual void didReceive(const NotificationRequest& notification, Completion<void()> done) = 0;
  // A notification of this app left the screen: the user dismissed or
  // clicked it, it expired, or it was withdrawn.
  virtual void didDismiss(const NotificationRequest& notification) = 0;
  // The user chose one of the notification's actions (by its identifier).
  virtual void didChooseAction(const NotificationRequest& notification,
                               const std::string& action) = 0;
};

// The system notification centre. Main thread; completions run once on it.
class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;

  virtual void getAuthorizationStatus(Completion<void(AuthorizationStatus)> done) = 0;
  virtual void requestAuthorization(
      AuthorizationOption options,
      Completion<void(bool granted, std::optional<std::string> error)> done) = 0;
  // Delivers at once; a failure is not reported.
  virtual void add(const NotificationRequest& request) = 0;
  virtual void removeDelivered(const std::vector<std::string>& identifiers) = 0;
  virtual void removePending(const std::vector<std::string>& identifiers) = 0;
  // Withdraws every notification of this app shown with `userInfoKey` in its
  // user information, also those an earlier run of the app left on screen.
  virtual void removeAllDelivered(const std::string& userInfoKey) = 0;
  // Held weakly.
  virtual void setDelegate(std::weak_ptr<NotificationCenterDelegate> delegate) = 0;
};

}  // namespace holmvik::platform
