#include <utility>

#include "HolmvikMac/WebController.h"
#include "MacCore/PageTextLimits.h"

// The page's alert, confirm and prompt boxes, file pickers and camera or
// microphone requests. Panels carry the company's name as their title line and
// are shown for every frame alike. Each answer is given from a task of the main
// loop, after the engine's call has returned; a controller that is gone by then
// answers as if cancelled. Once the user has stopped a page's panels, the page
// gets the cancelled answers at once until the next page loads. The page's texts are capped before
// they reach a panel: laying out megabytes holds the window.
namespace holmvik {
namespace {

// The logic library's name for what the page asks to capture.
WebPolicy::Capture captureKind(platform::MediaCaptureType type) {
  switch (type) {
    case platform::MediaCaptureType::camera:
      return WebPolicy::Capture::camera;
    case platform::MediaCaptureType::microphone:
      return WebPolicy::Capture::microphone;
    case platform::MediaCaptureType::cameraAndMicrophone:
      return WebPolicy::Capture::cameraAndMicrophone;
    case platform::MediaCaptureType::screen:
      return WebPolicy::Capture::screen;
  }
  return WebPolicy::Capture::cameraAndMicrophone;
}

}  // namespace

std::optional<platform::PanelCheckbox> WebController::openingPanel() {
  if (!panelStreak_.opening()) return std::nullopt;
  // A page that shows panel after panel: the user may stop them for the rest
  // of this page's life.
  const Texts notices(Wording(platform_.workspace().preferredLanguages()));
  constexpr bool tickedIfDropped = false;
  return platform::PanelCheckbox{notices(Text::stopPagePanels),
                                 platform::Completion<void(bool)>(
                                     [weak = weak_from_this()](bool ticked) {
                                       if (const auto self = weak.lock(); self && ticked)
                                         self->panelsStopped_ = true;
                                     },
                                     tickedIfDropped)};
}

void WebController::panelClosed() {
  panelStreak_.closed();
}

void WebController::runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                                       platform::Completion<void()> done) {
  platform_.dispatcher().post([weak = weak_from_this(), message = pagetext::panelMessage(message),
                               done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self || self->panelsStopped_) return done();
    auto checkbox = self->openingPanel();
    self->platform_.panels().alert(
        self->company_.name, message,
        platform::Completion<void()>([weak, done = std::move(done)]() mutable {
          if (const auto owner = weak.lock()) owner->panelClosed();
          done();
        }),
        std::move(checkbox));
  });
}

void WebController::runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                                         platform::Completion<void(bool)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), message = pagetext::panelMessage(message),
                               done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self || self->panelsStopped_) return done(false);
    auto checkbox = self->openingPanel();
    constexpr bool confirmedIfDropped = false;
    self->platform_.panels().confirm(self->company_.name, message,
                                     platform::Completion<void(bool)>(
                                         [weak, done = std::move(done)](bool ok) mutable {
                                           if (const auto owner = weak.lock()) owner->panelClosed();
                                           done(ok);
                                         },
                                         confirmedIfDropped),
                                     std::move(checkbox));
  });
}

void WebController::runJavaScriptTextInput(
    const std::string& prompt, const std::optional<std::string>& defaultText,
    const platform::FrameInfo&, platform::Completion<void(std::optional<std::string>)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), prompt = pagetext::panelMessage(prompt),
                               field = pagetext::promptDefault(defaultText.value_or("")),
                               done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self || self->panelsStopped_) return done(std::nullopt);
    auto checkbox = self->openingPanel();
    self->platform_.panels().prompt(
        self->company_.name, prompt, field,
        platform::Completion<void(std::optional<std::string>)>(
            [weak, done = std::move(done)](std::optional<std::string> text) mutable {
              if (const auto owner = weak.lock()) owner->panelClosed();
              done(std::move(text));
            },
            std::nullopt),
        std::move(checkbox));
  });
}

// The print dialog counts with the page's panels: a print() loop gets the
// offer to stop, in a panel of its own in place of the dialog (the system's
// print dialog has no room for it). OK there still opens the dialog.
void WebController::runPrintPanel(const platform::FrameInfo&,
                                  platform::Completion<void(bool)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), done = std::move(done)]() mutable {
    const auto self = weak.lock();
    // The page is not held while it asks: one offer at a time, not a pile.
    if (!self || self->panelsStopped_ || self->printOfferUp_) return done(false);
    auto checkbox = self->openingPanel();
    if (!checkbox) return done(true);
    self->printOfferUp_ = true;
    const Texts texts(Wording(self->platform_.workspace().preferredLanguages()));
    self->platform_.panels().confirm(self->company_.name, texts(Text::pageWantsToPrint),
                                     platform::Completion<void(bool)>(
                                         [weak, done = std::move(done)](bool ok) mutable {
                                           const auto owner = weak.lock();
                                           if (owner) owner->printOfferUp_ = false;
                                           const bool print = owner && ok && !owner->panelsStopped_;
                                           // The dialog that follows closes the streak's panel
                                           // instead.
                                           if (owner && !print) owner->panelClosed();
                                           done(print);
                                         },
                                         false),
                                     std::move(checkbox));
  });
}

void WebController::printPanelClosed() {
  panelClosed();
}

void WebController::mainFrameDidCommit() {
  // A new page: its panels are shown again, and counted afresh.
  panelsStopped_ = false;
  panelStreak_.reset();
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
    platform::MediaCaptureType type,
    platform::Completion<void(platform::PermissionDecision)> done) {
  // Never a question of the engine's own: the company's origin gets the
  // devices, every other origin is refused. The screen goes by the same rule
  // as the camera today; the policy is told which it is.
  platform_.dispatcher().post([weak = weak_from_this(), origin, type,
                               done = std::move(done)]() mutable {
    const auto self = weak.lock();
    const bool mayCapture =
        self && self->policy_.mayCapture(WebPolicy::Origin{origin.scheme, origin.host, origin.port},
                                         captureKind(type));
    done(mayCapture ? platform::PermissionDecision::grant : platform::PermissionDecision::deny);
    if (mayCapture) self->checkCallsCanConnect();
  });
}

void WebController::mediaCaptureDeviceMissing(const platform::SecurityOrigin& origin) {
  // A call that fails for want of a camera is as lost as one that cannot
  // connect: the workspace's own pages hear the same way out.
  if (!policy_.mayCapture(WebPolicy::Origin{origin.scheme, origin.host, origin.port},
                          captureKind(platform::MediaCaptureType::camera))) {
    return;
  }
  checkCallsCanConnect();
}

void WebController::checkCallsCanConnect() {
  // The devices are granted all the same (a page may record, or show a
  // preview); only a call to another person cannot work.
  webView_->peerConnections(platform::Completion<void(platform::PeerConnections)>(
      [weak = weak_from_this()](platform::PeerConnections peers) {
        const auto self = weak.lock();
        if (self && peers == platform::PeerConnections::unavailable && self->callsUnavailable_) {
          self->callsUnavailable_();
        }
      },
      platform::PeerConnections::available));
}

}  // namespace holmvik
