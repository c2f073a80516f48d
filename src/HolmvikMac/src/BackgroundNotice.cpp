#include "HolmvikMac/BackgroundNotice.h"

#include <utility>

#include "MacCore/Texts.h"

namespace holmvik {

BackgroundNotice::BackgroundNotice(platform::NotificationCenter& center,
                                   std::shared_ptr<LocalState> state, Wording wording)
    : center_(center), state_(std::move(state)), wording_(std::move(wording)) {}

bool BackgroundNotice::wasShown() const {
  return state_ && state_->backgroundNoticeShown();
}

void BackgroundNotice::windowClosed() {
  if (!state_ || wasShown()) return;
  // Remembered before it is shown: a notice that fails to arrive is not
  // worth a second try on every close.
  state_->setBackgroundNoticeShown();
  const Texts notices(wording_);
  platform::NotificationRequest request;
  request.identifier = identifier;
  request.title = notices(Text::backgroundTitle);
  request.body = notices(Text::backgroundBody);
  request.actions = {{quitAction, notices(Text::backgroundQuit)}};
  center_.add(request);
}

}  // namespace holmvik
