#include "HolmvikMac/BackgroundNotice.h"

#include <utility>

#include "MacCore/Notices.h"

namespace holmvik {

BackgroundNotice::BackgroundNotice(platform::NotificationCenter& center,
                                   std::shared_ptr<DefaultsStore> defaults, Wording wording)
    : center_(center), defaults_(std::move(defaults)), wording_(std::move(wording)) {}

bool BackgroundNotice::wasShown() const {
  return defaults_ && defaults_->get(defaultsKey).has_value();
}

void BackgroundNotice::windowClosed() {
  if (!defaults_ || wasShown()) return;
  // Remembered before it is shown: a notice that fails to arrive is not
  // worth a second try on every close.
  defaults_->set(defaultsKey, std::string("1"));
  const Notices notices(wording_);
  platform::NotificationRequest request;
  request.identifier = identifier;
  request.title = notices(Notices::Key::backgroundTitle);
  request.body = notices(Notices::Key::backgroundBody);
  request.actions = {{quitAction, notices(Notices::Key::backgroundQuit)}};
  center_.add(request);
}

}  // namespace holmvik
