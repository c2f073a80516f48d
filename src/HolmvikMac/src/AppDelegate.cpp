#include "HolmvikMac/AppDelegate.h"

#include <chrono>
#include <utility>

#include "HolmvikMac/MainMenu.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/NotificationBridge.h"

namespace holmvik {
namespace {

// How long a remembered start keeps its window hidden at most while the
// workspace's load waits to begin.
constexpr std::chrono::milliseconds kLongestHiddenStart{100};

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(platform::Platform& platform,
                                               std::shared_ptr<DefaultsStore> defaults,
                                               std::filesystem::path answerCache,
                                               std::shared_ptr<LocalState> state) {
  return std::make_shared<AppDelegate>(platform, std::move(defaults), std::move(answerCache),
                                       std::move(state));
}

AppDelegate::AppDelegate(platform::Platform& platform, std::shared_ptr<DefaultsStore> defaults,
                         std::filesystem::path answerCache, std::shared_ptr<LocalState> state)
    : platform_(platform),
      defaults_(std::move(defaults)),
      answerCache_(std::move(answerCache)),
      state_(std::move(state)),
      wording_(platform.workspace().preferredLanguages()),
      notifier_(std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher())),
      unread_(std::make_shared<UnreadCount>(platform.launcherBadge())),
      backgroundNotice_(platform.notificationCenter(), state_, wording_),
      engineNotice_(platform.workspace(), state_, wording_),
      presence_(platform.statusItem(), wording_),
      startAtLogin_(platform.loginItem(), platform.application()) {
  // The defaults keep only the company and the installation identifier.
  state_->adoptFrom(*defaults_);
  notifier_->setUnreadCount(unread_);
}

platform::MainMenu AppDelegate::makeMenu() const {
  return makeMainMenu(wording_);
}

void AppDelegate::applicationDidFinishLaunching(Launch launch) {
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  platform_.application().setMainMenu(makeMenu(), [weak](platform::MenuAction action) {
    if (const auto self = weak.lock()) self->menuChosen(action);
  });
  startAtLogin_.refresh();
  platform_.application().setReopenHandler([weak] {
    if (const auto self = weak.lock()) self->applicationShouldHandleReopen(false);
  });

  notifier_->onClick = [weak](const std::string& pageID) {
    if (const auto self = weak.lock()) self->notificationClicked(pageID);
  };
  // A click on a notification that no page owns (the background notice)
  // brings the window back, also when it was closed.
  notifier_->onActivate = [weak] {
    if (const auto self = weak.lock()) self->applicationShouldHandleReopen(false);
  };
  notifier_->onAction = [weak](const std::string& identifier, const std::string& action) {
    if (const auto self = weak.lock()) self->notificationAction(identifier, action);
  };
  notifier_->center().setDelegate(notifier_);

  window_ =
      MainWindowController::make(platform_, wording_, notifier_, defaults_, answerCache_, state_);
  window_->onWindowClosed = [weak] {
    const auto self = weak.lock();
    if (!self) return;
    // A hidden window is not seen, whatever the focus says.
    self->unread_->windowActive(false);
    self->backgroundNotice_.windowClosed();
  };
  window_->window()->setActiveHandler([weak](bool active) {
    if (const auto self = weak.lock()) self->windowActive(active);
  });
  installStatusItem();
  if (launch == Launch::inBackground) {
    // The page still loads, so that its notifications arrive; the window
    // shows when the user starts the app again or clicks the status item.
    window_->launch();
    return;
  }
  if (window_->memory().company()) {
    // A remembered workspace: the window is shown once the page's load has
    // been handed to the engine, so that the engine's processes start and the
    // page loads while the window maps and draws, not after. The load waits
    // for the notification permission; a service slow to answer holds the
    // window back for a moment at most.
    auto shown = std::make_shared<bool>(false);
    auto show = [weak, shown] {
      const auto self = weak.lock();
      if (!self || *shown) return;
      *shown = true;
      self->window_->window()->show();
      self->platform_.application().activate();
      self->engineNotice_.windowShown(*self->window_->window());
    };
    window_->launch(show);
    platform_.dispatcher().after(kLongestHiddenStart, show);
    return;
  }
  window_->window()->show();
  platform_.application().activate();
  engineNotice_.windowShown(*window_->window());
  // The start screen after this handler has returned, so that it lands in a
  // window that is already on screen.
  platform_.dispatcher().post([window = window_] { window->launch(); });
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
  if (!window_) return true;
  window_->bringForward();
  // A start at login shows the window first here.
  engineNotice_.windowShown(*window_->window());
  return true;
}

void AppDelegate::reload() {
  if (window_ && window_->web()) window_->web()->reload();
}

void AppDelegate::changeCompany() {
  platform_.dispatcher().post([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (self && self->window_) self->window_->changeCompany();
  });
}

void AppDelegate::menuChosen(platform::MenuAction action) {
  switch (action) {
    case platform::MenuAction::changeCompany:
      changeCompany();
      break;
    case platform::MenuAction::reload:
      reload();
      break;
    case platform::MenuAction::zoomIn:
      if (window_) window_->zoom(MainWindowController::Zoom::in);
      break;
    case platform::MenuAction::zoomOut:
      if (window_) window_->zoom(MainWindowController::Zoom::out);
      break;
    case platform::MenuAction::actualSize:
      if (window_) window_->zoom(MainWindowController::Zoom::actualSize);
      break;
    case platform::MenuAction::openInBrowser:
      if (window_) window_->openInBrowser();
      break;
    case platform::MenuAction::startAtLogin:
      startAtLogin_.toggle();
      break;
    default:
      // The standard actions are the platform's own.
      break;
  }
}

void AppDelegate::notificationAction(const std::string& identifier, const std::string& action) {
  if (identifier == BackgroundNotice::identifier && action == BackgroundNotice::quitAction) {
    platform_.application().quit();
  }
}

void AppDelegate::installStatusItem() {
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  unread_->onChange = [weak](std::size_t count) {
    if (const auto self = weak.lock()) self->presence_.unreadChanged(count);
  };
  presence_.install(
      [weak] {
        if (const auto self = weak.lock()) self->applicationShouldHandleReopen(false);
      },
      [weak] {
        if (const auto self = weak.lock()) self->platform_.application().quit();
      });
}

void AppDelegate::windowActive(bool active) {
  unread_->windowActive(active);
  // The entry may have been removed or added outside the app meanwhile.
  if (active) startAtLogin_.refresh();
}

void AppDelegate::notificationClicked(const std::string& pageID) {
  if (!window_) return;
  window_->bringForward();
  if (const auto& web = window_->web()) {
    web->webView()->evaluateJavaScript(NotificationBridge::clickedScript(pageID));
  }
}

}  // namespace holmvik
