#include <optional>
#include <utility>

#include "HolmvikMac/WebController.h"
#include "MacCore/DownloadName.h"

namespace holmvik {

// Answers for one download. It holds the download so that its identity stays
// unique while the entry lives, and it answers the destination even when the
// controller is already gone, because the engine waits for exactly one answer.
class WebController::DownloadHandler : public platform::DownloadDelegate,
                                       public std::enable_shared_from_this<DownloadHandler> {
 public:
  DownloadHandler(std::weak_ptr<WebController> owner, platform::Workspace& workspace,
                  platform::Dispatcher& dispatcher, std::shared_ptr<platform::Download> download)
      : owner_(std::move(owner)),
        workspace_(workspace),
        dispatcher_(dispatcher),
        download_(std::move(download)) {}

  void decideDestination(const std::string& suggestedFilename,
                         platform::Completion<void(std::string path)> done) override {
    dispatcher_.post(
        [self = shared_from_this(), suggestedFilename, done = std::move(done)]() mutable {
          const std::string folder =
              self->workspace_.downloadsFolder().value_or(self->workspace_.temporaryFolder());
          self->destination_ = DownloadName::unique(suggestedFilename, folder).string();
          done(*self->destination_);
        });
  }

  void didFinish() override {
    const auto keep = shared_from_this();
    const auto destination = destination_;
    forget();
    if (!destination) return;
    workspace_.announceDownloadFinished(*destination);
    workspace_.revealFile(*destination);
  }

  // Nothing is reported and no partial file is removed.
  void didFail() override {
    const auto keep = shared_from_this();
    forget();
  }

 private:
  void forget() {
    destination_.reset();
    if (const auto owner = owner_.lock()) owner->forgetDownload(download_.get());
  }

  std::weak_ptr<WebController> owner_;
  platform::Workspace& workspace_;
  platform::Dispatcher& dispatcher_;
  std::shared_ptr<platform::Download> download_;
  std::optional<std::string> destination_;
};

void WebController::didBecomeDownload(std::shared_ptr<platform::Download> download) {
  if (!download) return;
  auto handler = std::make_shared<DownloadHandler>(weak_from_this(), platform_.workspace(),
                                                   platform_.dispatcher(), download);
  // The download holds its delegate weakly; the map keeps it alive.
  downloads_[download.get()] = handler;
  download->setDelegate(handler);
}

void WebController::forgetDownload(const platform::Download* download) {
  downloads_.erase(download);
}

}  // namespace holmvik
