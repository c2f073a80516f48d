#include <algorithm>
#include <utility>

#include "HolmvikMac/MainWindowController.h"
#include "HolmvikMac/Notifier.h"
#include "MacCore/Texts.h"

// The change of company: the user leaves the company and its session, and
// nothing of it may come back, not after a full disk and not after a quit.

namespace holmvik {

void MainWindowController::changeCompany(Done done) {
  // What runs now is left behind: its answer still applies when it comes, but
  // the screen no longer waits for it.
  ++epoch_;
  running_ = 0;
  leftDone_.push_back(std::move(done));
  if (!leaving_) {
    leaving_ = true;
    leaveBackoff_ = firstLeaveRetry;
    // First, so that a quit or a crash at any later point still finishes the
    // change at the next start. The marker is an empty file: it takes no data
    // block, so it is made on a full disk as well.
    state_->markLeaving();
  }
  // Nothing new starts from the start screen until the company is left.
  start_->setBusy(true);
  start_->setLeaving(true);
  shutPageDown();
  // What the company showed goes with it: its notifications on the desktop
  // (a click would reach the next company's page), the window's messages.
  if (notifier_) notifier_->withdrawAll();
  if (window_) window_->clearNotices();
  // At once, not when the data is gone: a page that does not answer holds
  // the removal up for seconds, and the user sees the leaving start.
  showStart();
  if (leaveUnderWay_) return;  // its answer finishes this call too
  if (leaveRetry_ != 0) {
    // The user asks again: try now rather than at the end of the wait.
    platform_.dispatcher().cancel(leaveRetry_);
    leaveRetry_ = 0;
  }
  tryToLeave();
}

void MainWindowController::shutPageDown() {
  if (!web_) return;
  // The page's panels go with it: nothing of the company stays on screen.
  platform_.panels().cancelAll();
  const auto& webView = web_->webView();
  webView->stopLoading();
  // Also ends the page's hold on the web controller.
  webView->removeAllScriptMessageHandlers();
  webView->loadHTMLString("");
  web_ = nullptr;
}

void MainWindowController::tryToLeave() {
  leaveUnderWay_ = true;
  // Each write is tried on every attempt: a change that could not be written
  // before is carried along by the next write that succeeds.
  const bool forgotten = memory_.remember(std::nullopt);
  // The zoom levels name the company hosts used; they go with the website data.
  const bool zoomsForgotten = pageZoom_.forgetAll();
  // A lost answer counts as data left behind, so the change is tried again.
  constexpr bool removedIfDropped = false;
  platform_.defaultDataStore().removeAllData(platform::Completion<void(bool)>(
      [weak = weak_from_this(), forgotten, zoomsForgotten](bool removed) {
        if (const auto self = weak.lock()) self->leaveTried(forgotten && zoomsForgotten && removed);
      },
      removedIfDropped));
}

void MainWindowController::leaveTried(bool left) {
  leaveUnderWay_ = false;
  if (!left) {
    // The start screen, not the e-mail step: the user is told, nothing can be
    // started, and the change is tried again, less often as failures go on.
    start_->setError(Texts(wording_)(Text::signOutUnfinished));
    showStart();
    leaveRetry_ = platform_.dispatcher().after(leaveBackoff_, [weak = weak_from_this()] {
      const auto self = weak.lock();
      if (!self) return;
      self->leaveRetry_ = 0;
      self->tryToLeave();
    });
    leaveBackoff_ = std::min(leaveBackoff_ * 2, longestLeaveRetry);
    return;
  }
  if (std::exchange(removeAgain_, false)) return tryToLeave();
  // Should the marker stay (it could not be removed), the next start only
  // repeats a change that is already complete.
  state_->clearLeaving();
  leaving_ = false;
  start_->setLeaving(false);
  start_->setError(std::nullopt);
  // A lookup started since then still owns busy.
  if (running_ == 0) start_->setBusy(false);
  start_->setStep(StartModel::EmailStep{});
  showStart();
  // Answers that came meanwhile apply now, on the e-mail step.
  auto held = std::move(afterLeave_);
  afterLeave_.clear();
  for (auto& task : held) task();
  auto waiting = std::move(leftDone_);
  leftDone_.clear();
  for (auto& done : waiting) done();
}

}  // namespace holmvik
