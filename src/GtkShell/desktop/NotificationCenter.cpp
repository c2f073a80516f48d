/*
 * Sends notification requests to the desktop's notification service over D-Bus and turns the
 * service's signals into delegate calls. A request passes from add through the delegate's
 * willPresent to present and then notify, whose asynchronous reply brings the server's id.
 * entries_ holds the state per identifier and shown_ maps server ids back to requests, so replies
 * and signals must keep the two in step. A second record, onScreen_, is written to a file after a
 * delay so that a later run can withdraw what this one left. Callbacks hold a plain this pointer
 * and rely on cancellable_ to learn that the object is gone.
 */
#include "desktop/NotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "MacCore/Texts.h"
#include "support/Activation.h"

namespace holmvik::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The probes are shorter than the other calls because a caller of getAuthorizationStatus or
// requestAuthorization waits for the answer; without one, that wait ends after 1000 ms.
constexpr int kProbeTimeoutMs = 1000;
constexpr int kCallTimeoutMs = 5000;
using platform::PresentationOption;
// At least one of these must be in the delegate's answer for a notification to be sent; sound
// alone shows nothing.
constexpr auto kShowOptions = PresentationOption::banner | PresentationOption::list;

}  // namespace

NotificationCenter::NotificationCenter(GDBusConnection* connection, std::string desktopEntry,
                                       std::string iconName, platform::Dispatcher& dispatcher,
                                       std::filesystem::path onScreenFile)
    : dispatcher_(dispatcher),
      bus_(retain(connection)),
      cancellable_(g_cancellable_new()),
      desktopEntry_(std::move(desktopEntry)),
      iconName_(std::move(iconName)),
      defaultLabel_(Texts("en")(Text::notificationOpen)),
      onScreen_(std::move(onScreenFile)) {
  // Without a bus the watch and subscription ids stay 0, which the destructor reads as nothing to
  // undo.
  if (!bus_) return;
  // Which server numbers the notifications: an id means something only to it.
  nameWatch_ = g_bus_watch_name_on_connection(bus_.get(), kService, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &NotificationCenter::onNameAppeared,
                                              &NotificationCenter::onNameVanished, this, nullptr);
  // Only the service's own signals: the bus matches the well-known name to its owner.
  actionSubscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kService, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &NotificationCenter::onSignal, this, nullptr);
  // The click's activation token comes just before ActionInvoked.
  tokenSubscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kService, kInterface, "ActivationToken", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &NotificationCenter::onSignal, this, nullptr);
  closedSubscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kService, kInterface, "NotificationClosed", kPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &NotificationCenter::onSignal, this, nullptr);

  // Servers that read the body as markup get it escaped.
  g_dbus_connection_call(
      bus_.get(), kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, cancellable_.get(), &asyncTrampoline,
      asyncData([this](GObject* source, GAsyncResult* result) {
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        // A failed or cancelled call leaves bodyMarkup_ as it was; the cancelled case must not
        // reach the member at all, since the destructor is what cancels.
        if (!reply || isCancelled(error)) return;
        GVariantPtr caps(g_variant_get_child_value(reply.get(), 0));
        gsize count = 0;
        // The array is ours, its strings the variant's.
        std::unique_ptr<const gchar*, decltype(&g_free)> names(
            g_variant_get_strv(caps.get(), &count), &g_free);
        for (gsize i = 0; i < count; ++i) {
          if (g_strcmp0(names.get()[i], "body-markup") == 0) bodyMarkup_ = true;
        }
      }));
}

NotificationCenter::~NotificationCenter() {
  // Cancelling comes first: replies still on their way then finish with a cancelled error, and
  // their callbacks return before they touch a member.
  g_cancellable_cancel(cancellable_.get());
  // The timer's callback captures this, so it must not outlive the object. Cancelling it also
  // drops the save it stood for, which is why unsaved changes are written right after.
  if (saveTimer_ != 0) dispatcher_.cancel(saveTimer_);
  if (onScreen_.changed()) onScreen_.save();
  if (nameWatch_) g_bus_unwatch_name(nameWatch_);
  if (bus_) {
    if (actionSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), actionSubscription_);
    if (closedSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), closedSubscription_);
    if (tokenSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), tokenSubscription_);
  }
}

// Uses a cheap call as a probe: any reply means true, while an error or a timeout means false. If
// the destructor cancels the call, the callback returns without calling done.
void NotificationCenter::serviceAnswers(UniqueFunction<void(bool)> done) {
  if (!bus_) {
    // Still answered later, never from inside the call.
    dispatcher_.post([done = std::move(done)] { done(false); });
    return;
  }
  g_dbus_connection_call(
      bus_.get(), kService, kPath, kInterface, "GetServerInformation", nullptr,
      G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, cancellable_.get(),
      &asyncTrampoline, asyncData([done = std::move(done)](GObject* source, GAsyncResult* result) {
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        if (isCancelled(error)) return;
        done(reply != nullptr);
      }));
}

void NotificationCenter::getAuthorizationStatus(
    platform::Completion<void(platform::AuthorizationStatus)> done) {
  serviceAnswers([done = std::move(done)](bool answers) mutable {
    done(answers ? platform::AuthorizationStatus::authorized
                 : platform::AuthorizationStatus::denied);
  });
}

// The requested options are ignored, as there is nothing to grant: the result depends only on
// whether the service answers.
void NotificationCenter::requestAuthorization(
    platform::AuthorizationOption,
    platform::Completion<void(bool, std::optional<std::string>)> done) {
  serviceAnswers([done = std::move(done)](bool answers) mutable {
    done(answers, answers
                      ? std::nullopt
                      : std::optional<std::string>("The notification service is not available."));
  });
}

void NotificationCenter::setDelegate(std::weak_ptr<platform::NotificationCenterDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void NotificationCenter::setLanguage(const std::string& language) {
  // The label is read when a notification is sent, so those already on screen keep the old one.
  defaultLabel_ = Texts(language)(Text::notificationOpen);
}

void NotificationCenter::add(const platform::NotificationRequest& request) {
  if (auto delegate = delegate_.lock()) {
    // Asked for every notification though the app is always "in front" here
    // and so always gets the same answer: what a notification shows (banner,
    // list, sound) is the app logic's choice, shared with every backend, and
    // this backend only carries it out. A delegate that never answers shows
    // nothing. Cancelled, the cancellable says that the center is gone.
    delegate->willPresent(
        request, platform::Completion<void(PresentationOption)>(
                     [this, cancellable = cancellable_, request](PresentationOption options) {
                       if (!g_cancellable_is_cancelled(cancellable.get()))
                         present(request, options);
                     },
                     PresentationOption::none));
    return;
  }
  // With no delegate left to ask, the notification is shown, with its sound if the request has
  // one.
  present(request, kShowOptions | PresentationOption::sound);
}

// Decides between sending now and queuing. An identifier has at most one Notify call under way,
// because a replacement needs the id that the earlier call returns.
void NotificationCenter::present(const platform::NotificationRequest& request,
                                 PresentationOption options) {
  if (!bus_ || !platform::hasAny(options, kShowOptions)) return;
  // Sound needs both sides to agree: the request must ask for it and the delegate's answer must
  // allow it.
  Shown shown{request, request.sound && platform::has(options, PresentationOption::sound)};
  Entry& entry = entries_[request.identifier];
  // A new request overrides a removal still waiting for the reply. After add, remove, add in quick
  // succession, the first reply no longer closes the notification but sends the second request as
  // its replacement.
  entry.withdraw = false;
  // The keys follow the newest request, so removeAllDelivered doesn't match on those of a request
  // that has been replaced.
  entry.keys.clear();
  for (const auto& [key, value] : request.userInfo) entry.keys.insert(key);
  if (entry.inFlight) {
    // Replaces the server's notification once its id is known.
    entry.queued = std::move(shown);
    return;
  }
  notify(request.identifier, shown);
}

void NotificationCenter::notify(const std::string& identifier, const Shown& shown) {
  Entry& entry = entries_[identifier];
  // Set before the call starts and cleared only in its reply; until then present queues and
  // withdraw merely leaves a mark.
  entry.inFlight = true;

  GVariantBuilder actions;
  // The service expects a flat list of identifier and label in turn, so each action adds two
  // strings and the order matters.
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", defaultLabel_.c_str());
  for (const auto& action : shown.request.actions) {
    if (action.identifier == "default") continue;  // the click on the notification itself
    g_variant_builder_add(&actions, "s", action.identifier.c_str());
    g_variant_builder_add(&actions, "s", action.title.c_str());
  }

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(desktopEntry_.c_str()));
  // Only the sound: critical urgency would pass do-not-disturb and never expire.
  if (shown.sound) {
    g_variant_builder_add(&hints, "{sv}", "sound-name",
                          g_variant_new_string("message-new-instant"));
  } else {
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  }

  const auto& request = shown.request;
  std::string body = request.body;
  if (bodyMarkup_) {
    GChars escaped(g_markup_escape_text(body.c_str(), -1));
    body = escaped.get();
  }
  // The entry's serverId goes in as the id to replace: 0 asks for a new notification, while 7
  // updates number 7 in place. The final -1 leaves the expiry time to the server. g_variant_new
  // also consumes both builders, so they need no clearing.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", "Holmvik", entry.serverId, iconName_.c_str(),
                    request.title.c_str(), body.c_str(), &actions, &hints, -1);

  g_dbus_connection_call(
      bus_.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(), &asyncTrampoline,
      asyncData([this, identifier, request](GObject* source, GAsyncResult* result) {
        GError* raw = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        // This must stay ahead of any use of entries_, because a cancelled call means that the
        // center has been destroyed.
        if (isCancelled(error)) return;
        auto found = entries_.find(identifier);
        if (found == entries_.end()) return;
        Entry& e = found->second;
        e.inFlight = false;
        if (reply) {
          guint32 id = 0;
          g_variant_get(reply.get(), "(u)", &id);
          // A server may answer a replacement with a different id. If 7 was to be replaced and 9
          // comes back, 7 is dropped from both records, or signals for it would still be matched
          // to this request.
          if (e.serverId != 0 && e.serverId != id) {
            shown_.erase(e.serverId);
            onScreen_.gone(server_, e.serverId);
          }
          e.serverId = id;
          shown_[id] = request;
          onScreen_.shown(server_, id, e.keys);
          saveSoon();
        }
        // The removal that had to wait for the id is carried out now. If the call failed and there
        // was no earlier id, serverId is 0 and there is nothing to close.
        if (e.withdraw) {
          if (e.serverId) closeOnServer(e.serverId);
          shown_.erase(e.serverId);
          entries_.erase(found);
          return;
        }
        if (e.queued) {
          // The request is moved out and the slot emptied before notify runs, since notify works
          // on this same entry and marks it as in flight again. A queued request is sent even when
          // the call before it failed.
          const Shown next = std::move(*e.queued);
          e.queued.reset();
          notify(identifier, next);
          return;
        }
        // The first call for this identifier failed, so nothing is on screen and the entry would
        // only linger. After a failed replacement the old id remains, and the entry with it.
        if (e.serverId == 0) entries_.erase(found);
      }));
}

void NotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
  withdraw(identifiers);
}

// Notifications are delivered at once: nothing waits as pending apart from a
// request whose Notify call is still under way.
void NotificationCenter::removePending(const std::vector<std::string>& identifiers) {
  withdraw(identifiers);
}

// Unknown identifiers are skipped, so removing something twice does no harm.
void NotificationCenter::withdraw(const std::vector<std::string>& identifiers) {
  for (const auto& identifier : identifiers) {
    auto found = entries_.find(identifier);
    if (found == entries_.end()) continue;
    Entry& entry = found->second;
    if (entry.inFlight) {
      // The reply will bring the id to close, so the entry has to stay until then. The queued
      // request is dropped too, or it would be sent after the removal.
      entry.withdraw = true;
      entry.queued.reset();
      continue;
    }
    if (entry.serverId) {
      closeOnServer(entry.serverId);
      shown_.erase(entry.serverId);
    }
    entries_.erase(found);
  }
}

void NotificationCenter::removeAllDelivered(const std::string& userInfoKey) {
  // The matches are collected first because withdraw erases from entries_, which would invalidate
  // the iterator of this loop.
  std::vector<std::string> identifiers;
  for (const auto& [identifier, entry] : entries_) {
    if (entry.keys.contains(userInfoKey)) identifiers.push_back(identifier);
  }
  withdraw(identifiers);
  // What an earlier run left, once the server that shows it is known.
  withdrawEarlier_.insert(userInfoKey);
  withdrawEarlier();
}

void NotificationCenter::withdrawEarlier() {
  // Ids are meaningful only together with their server, so the keys stay stored until
  // onNameAppeared sets server_ and calls this again.
  if (server_.empty() || withdrawEarlier_.empty()) return;
  // The exchange empties the member before the loop, so each stored key is applied once and a
  // later server doesn't get it again.
  for (const auto& key : std::exchange(withdrawEarlier_, {})) {
    for (const guint32 id : onScreen_.takeAll(server_, key)) closeOnServer(id);
  }
  saveSoon();
}

void NotificationCenter::onNameAppeared(GDBusConnection* connection, const gchar*,
                                        const gchar* owner, gpointer data) {
  auto* self = static_cast<NotificationCenter*>(data);
  const gchar* guid = g_dbus_connection_get_guid(connection);
  // A unique name such as :1.42 can recur on another bus, so the bus guid goes in front, giving
  // "<guid>/:1.42". The slash is there even if both parts are missing, which leaves the empty
  // string to mean that no server is known.
  self->server_ = std::string(guid ? guid : "") + "/" + (owner ? owner : "");
  self->withdrawEarlier();
}

void NotificationCenter::onNameVanished(GDBusConnection*, const gchar*, gpointer data) {
  // From here on removeAllDelivered only stores its keys, until an owner appears again.
  static_cast<NotificationCenter*>(data)->server_.clear();
}

void NotificationCenter::saveSoon() {
  // Once a burst has settled, not for every notification of it.
  constexpr std::chrono::milliseconds kSettle{500};
  // A running timer is left alone, not restarted: changes at 0, 100 and 400 ms all go into the one
  // save due at 500 ms, so a steady stream can't put it off forever.
  if (saveTimer_ != 0 || !onScreen_.changed()) return;
  saveTimer_ = dispatcher_.after(kSettle, [this] {
    // Cleared first, so that the next change can start a new timer.
    saveTimer_ = 0;
    onScreen_.save();
  });
}

// Drops the id from the saved record and asks the server to close it, without waiting for the
// outcome. shown_ is left to the caller; ids from an earlier run were never in it.
void NotificationCenter::closeOnServer(guint32 serverId) {
  onScreen_.gone(server_, serverId);
  saveSoon();
  if (!bus_) return;
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", serverId), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kCallTimeoutMs, cancellable_.get(), nullptr, nullptr);
}

void NotificationCenter::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<NotificationCenter*>(data);
  // The signature is checked before unpacking because g_variant_get requires a format that matches
  // the value's type.
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    // With &s the string is borrowed from parameters, so action is valid only while they are.
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto found = self->shown_.find(id);
    if (found == self->shown_.end()) return;  // not one of ours
    // A copy, because the delegate may remove this notification during the call, and that erases
    // the element in shown_.
    const platform::NotificationRequest request = found->second;
    auto delegate = self->delegate_.lock();
    if (!delegate) return;
    const bool own = std::any_of(request.actions.begin(), request.actions.end(),
                                 [action](const auto& a) { return a.identifier == action; });
    // If the request lists "reply", then "reply" goes to didChooseAction; "default" goes to
    // didReceive even when the request lists an action of that name.
    if (own && g_strcmp0(action, "default") != 0) {
      delegate->didChooseAction(request, action);
    } else {
      // Any other action counts as a click on the notification.
      delegate->didReceive(request, [] {});
    }
    return;
  }
  if (g_strcmp0(signal, "ActivationToken") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    // Raising the window for the click that follows needs it.
    if (self->shown_.count(id)) setActivationToken(token);
    return;
  }
  if (g_strcmp0(signal, "NotificationClosed") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    const auto shown = self->shown_.find(id);
    // Foreign notifications end here, and so do those that withdraw has already taken out of
    // shown_: the delegate gets no didDismiss for them.
    if (shown == self->shown_.end()) return;
    // Moved out before the erase, since the delegate still needs the request at the end.
    const platform::NotificationRequest request = std::move(shown->second);
    self->shown_.erase(shown);
    self->onScreen_.gone(self->server_, id);
    self->saveSoon();
    for (auto it = self->entries_.begin(); it != self->entries_.end(); ++it) {
      // An entry with a call under way must survive, as the reply looks it up to store the new id
      // and to handle a queued request or a removal. The loop stops after the erase because the
      // iterator is no longer valid.
      if (it->second.serverId == id && !it->second.inFlight) {
        self->entries_.erase(it);
        break;
      }
    }
    // Gone from the screen, whether dismissed, expired or closed by us.
    if (auto delegate = self->delegate_.lock()) delegate->didDismiss(request);
  }
}

}  // namespace holmvik::gtk
