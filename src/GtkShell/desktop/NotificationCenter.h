#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/Dispatcher.h"
#include "Platform/NotificationCenter.h"
#include "ShellCore/NotificationsOnScreen.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

// The system notification centre over the desktop notification service
// (org.freedesktop.Notifications on the session bus).
//
// - Notify delivers at once; an identifier in use replaces its notification
//   (replaces_id). A click arrives as ActionInvoked(id, "default"), a button
//   of the request's own actions as ActionInvoked(id, its identifier). The
//   default action has a label, so that servers which take no click on the
//   bubble but draw actions as buttons (Xfce's) offer it as one.
// - Authorisation: there is no per-app permission on Linux; the app counts as
//   authorised when the service answers within a second, else as denied.
// - The app is always "in front" here: the delegate's willPresent is asked
//   before every notification, and the notification is shown when it answers
//   banner or list.
class NotificationCenter final : public platform::NotificationCenter {
 public:
  // `connection` may be null (no session bus): nothing is shown then. What
  // is on screen is kept in `onScreenFile` for a later run (empty: not kept).
  NotificationCenter(GDBusConnection* connection, std::string desktopEntry, std::string iconName,
                     platform::Dispatcher& dispatcher, std::filesystem::path onScreenFile = {});
  ~NotificationCenter() override;

  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  void getAuthorizationStatus(
      platform::Completion<void(platform::AuthorizationStatus)> done) override;
  void requestAuthorization(
      platform::AuthorizationOption options,
      platform::Completion<void(bool, std::optional<std::string>)> done) override;
  void add(const platform::NotificationRequest& request) override;
  void removeDelivered(const std::vector<std::string>& identifiers) override;
  void removePending(const std::vector<std::string>& identifiers) override;
  void removeAllDelivered(const std::string& userInfoKey) override;
  void setDelegate(std::weak_ptr<platform::NotificationCenterDelegate> delegate) override;
  // The language of the default action's label ("Open"), chosen once for the run.
  void setLanguage(const std::string& language);

  // What it keeps track of: identifiers, and notifications the server shows.
  std::size_t trackedIdentifiers() const { return entries_.size(); }
  std::size_t trackedOnServer() const { return shown_.size(); }

 private:
  struct Shown {
    platform::NotificationRequest request;
    bool sound = false;
  };
  // The state of one identifier.
  struct Entry {
    guint32 serverId = 0;         // 0: not on screen (as far as we know)
    bool inFlight = false;        // a Notify call is waiting for its answer
    std::optional<Shown> queued;  // the newest request waiting for that answer
    bool withdraw = false;        // removed while the call was in flight
    std::set<std::string> keys;   // of the request's user information
  };

  void serviceAnswers(UniqueFunction<void(bool)> done);
  void present(const platform::NotificationRequest& request, platform::PresentationOption options);
  void notify(const std::string& identifier, const Shown& shown);
  void withdraw(const std::vector<std::string>& identifiers);
  void closeOnServer(guint32 serverId);
  // The server that owns the service now: "<bus guid>/<unique name>", empty
  // while none is known.
  void serverAppeared(const gchar* owner);
  void withdrawEarlier();
  void saveSoon();
  static void onNameAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                             gpointer data);
  static void onNameVanished(GDBusConnection* connection, const gchar* name, gpointer data);
  static void onSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* signal, GVariant* parameters,
                       gpointer data);

  platform::Dispatcher& dispatcher_;
  GRef<GDBusConnection> bus_;
  GRef<GCancellable> cancellable_;
  std::string desktopEntry_;
  std::string iconName_;
  std::string defaultLabel_;
  guint actionSubscription_ = 0;
  guint closedSubscription_ = 0;
  guint tokenSubscription_ = 0;
  bool bodyMarkup_ = false;
  std::map<std::string, Entry> entries_;                    // identifier -> state
  std::map<guint32, platform::NotificationRequest> shown_;  // server id -> request
  std::weak_ptr<platform::NotificationCenterDelegate> delegate_;
  shell::NotificationsOnScreen onScreen_;
  std::string server_;
  guint nameWatch_ = 0;
  // Keys whose earlier-run notifications wait for the server to be known.
  std::set<std::string> withdrawEarlier_;
  platform::Dispatcher::TimerId saveTimer_ = 0;
};

}  // namespace holmvik::gtk
