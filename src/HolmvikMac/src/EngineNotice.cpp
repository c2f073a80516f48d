#include "HolmvikMac/EngineNotice.h"

#include <utility>

#include "MacCore/Texts.h"

namespace holmvik {

EngineNotice::EngineNotice(const platform::Workspace& workspace, std::shared_ptr<LocalState> state,
                           Wording wording)
    : workspace_(workspace), state_(std::move(state)), wording_(std::move(wording)) {}

void EngineNotice::windowShown(platform::Window& window) {
  if (!state_ || state_->engineNoticeShown()) return;
  if (workspace_.webEngineUpdates() != platform::WebEngineUpdates::ended) return;
  // Remembered first: a message that could not be shown is not worth asking
  // about at every start; About keeps saying it.
  state_->setEngineNoticeShown();
  const Texts texts(wording_);
  window.showNotice(texts(Text::engineUpdatesEnded),
                    texts.rightToLeft() ? platform::LayoutDirection::rightToLeft
                                        : platform::LayoutDirection::leftToRight,
                    platform::NoticeAction{texts(Text::engineUpdatesEndedOk), [] {}});
}

}  // namespace holmvik
