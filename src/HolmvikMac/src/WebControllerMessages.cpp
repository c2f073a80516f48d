#include <utility>
#include <variant>

#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/NotificationBridge.h"

// The app's end of the page script's notification messages.
namespace holmvik {
namespace {

constexpr auto askedOptions = platform::AuthorizationOption::alert |
                              platform::AuthorizationOption::sound |
                              platform::AuthorizationOption::badge;

// Joins the lambdas into one visitor for std::visit, which needs a call operator for each kind of
// message.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void WebController::receiveScriptMessage(const platform::ScriptMessage& message,
                                         platform::ScriptReply reply) {
  // Each message is handled in its own task; its reply is given once.
  platform_.dispatcher().post([weak = weak_from_this(), message,
                               reply = std::move(reply)]() mutable {
    const auto self = weak.lock();
    const auto nothing = [&reply] { reply(std::nullopt, std::nullopt); };
    if (!self || !self->notifier_) return nothing();
    // Only the company's own top-level page may talk to the desktop.
    if (!message.frame.isMainFrame) return nothing();
    const auto sender = message.frame.url ? message.frame.url : self->webView_->url();
    if (!sender || !self->policy_.isOwn(*sender)) return nothing();
    const auto parsed = NotificationBridge::message(message.body);
    if (!parsed) return nothing();

    std::visit(
        Overloaded{
            [&](const NotificationBridge::Show& show) {
              self->notifier_->show(show.shown);
              if (show.shown.requireInteraction && self->bringForward_) {
                self->bringForward_();
              }
              nothing();
            },
            [&](const NotificationBridge::Close& close) {
              self->notifier_->close(close.id);
              nothing();
            },
            [&](const NotificationBridge::Ask&) {
              const auto notifier = self->notifier_;
              // A lost answer is a refusal: the page learns the state as it is.
              constexpr bool grantedIfDropped = false;
              platform::Completion<void(bool, std::optional<std::string>)> answered(
                  [notifier, reply = std::move(reply)](bool granted,
                                                       const std::optional<std::string>&) mutable {
                    if (granted) return reply(JsValue("granted"), std::nullopt);
                    // Refused or failed: the page learns the state as it now is.
                    notifier->permission([reply = std::move(reply)](
                                             NotificationBridge::Permission permission) mutable {
                      reply(JsValue(std::string(NotificationBridge::rawValue(permission))),
                            std::nullopt);
                    });
                  },
                  grantedIfDropped, std::nullopt);
              notifier->center().requestAuthorization(askedOptions, std::move(answered));
            },
        },
        *parsed);
  });
}

}  // namespace holmvik
