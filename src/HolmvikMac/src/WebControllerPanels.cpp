#include <utility>

#include "HolmvikMac/WebController.h"

// The page's alert, confirm and prompt boxes, file pickers and camera or
// microphone requests. Panels carry the company's name as their title line and
// are shown for every frame alike. Each answer is given from a task of the main
// loop, after the engine's call has returned; a controller that is gone by then
// answers as if cancelled.
namespace holmvik {

void WebController::runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                                       platform::Completion<void()> done) {
  platform_.dispatcher().post([weak = weak_from_this(), message, done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self) return done();
    self->platform_.panels().alert(self->company_.name, message, std::move(done));
  });
}

void WebController::runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                                         platform::Completion<void(bool)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), message, done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self) return done(false);
    self->platform_.panels().confirm(self->company_.name, message, std::move(done));
  });
}

void WebController::runJavaScriptTextInput(
    const std::string& prompt, const std::optional<std::string>& defaultText,
    const platform::FrameInfo&, platform::Completion<void(std::optional<std::string>)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), prompt, field = defaultText.value_or(""),
                               done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self) return done(std::nullopt);
    self->platform_.panels().prompt(self->company_.name, prompt, field, std::move(done));
  });
}

void WebController::runOpenPanel(
    const platform::OpenPanelParameters& parameters, const platform::FrameInfo&,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  platform_.dispatcher().post(
      [weak = weak_from_this(), parameters, done = std::move(done)]() mutable {
        const auto self = weak.lock();
        if (!self) return done(std::nullopt);
        self->platform_.panels().openPanel(parameters.allowsMultipleSelection,
                                           parameters.allowsDirectories, std::move(done));
      });
}

void WebController::requestMediaCapturePermission(
    const platform::SecurityOrigin& origin, const platform::FrameInfo&,
    platform::Completion<void(platform::PermissionDecision)> done) {
  // Never a question of the engine's own: the company's origin gets the
  // devices, every other origin is refused.
  platform_.dispatcher().post([weak = weak_from_this(), origin, done = std::move(done)]() mutable {
    const auto self = weak.lock();
    const bool mayCapture = self && self->policy_.mayCapture(
                                        WebPolicy::Origin{origin.scheme, origin.host, origin.port});
    done(mayCapture ? platform::PermissionDecision::grant : platform::PermissionDecision::deny);
  });
}

}  // namespace holmvik
