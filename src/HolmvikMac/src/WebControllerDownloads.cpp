#include <filesystem>
#include <optional>
#include <utility>

#include "HolmvikMac/WebController.h"
#include "MacCore/DownloadClaims.h"
#include "MacCore/DownloadName.h"
#include "MacCore/Texts.h"

namespace holmvik {
namespace {

// A local file's address: every byte outside the unreserved set and "/" escaped,
// so that blanks and non-ASCII names reach the default application intact.
std::string fileURL(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace

// Answers for one download. It holds the download so that its identity stays
// unique while the entry lives, and it answers the destination even when the
// controller is already gone, because the engine waits for exactly one answer.
class WebController::DownloadHandler : public platform::DownloadDelegate,
                                       public std::enable_shared_from_this<DownloadHandler> {
 public:
  DownloadHandler(std::weak_ptr<WebController> owner, platform::Workspace& workspace,
                  platform::Dispatcher& dispatcher, std::shared_ptr<DownloadClaims> claims,
                  std::shared_ptr<platform::Download> download)
      : owner_(std::move(owner)),
        workspace_(workspace),
        dispatcher_(dispatcher),
        claims_(std::move(claims)),
        download_(std::move(download)) {}

  void decideDestination(const std::string& suggestedFilename,
                         platform::Completion<void(std::string path)> done) override {
    dispatcher_.post(
        [self = shared_from_this(), suggestedFilename, done = std::move(done)]() mutable {
          self->destination_ = self->claimDestination(suggestedFilename);
          self->download_->willSaveAs(*self->destination_);
          // A claimed name is written through its partial file; the name
          // itself shows only whole files.
          done(self->claims_->claimed(*self->destination_)
                   ? DownloadClaims::partialOf(*self->destination_).string()
                   : *self->destination_);
        });
  }

  void didFinish() override {
    const auto keep = shared_from_this();
    const auto destination = destination_;
    const bool whole =
        destination && (!claims_->claimed(*destination) || claims_->complete(*destination));
    forget();
    if (!destination) return;
    if (!whole) return tellFailed(destination);
    workspace_.announceDownloadFinished(*destination);
    // A lost answer says nothing more: the finished download was announced.
    constexpr bool shownIfDropped = true;
    workspace_.revealFile(*destination, platform::Completion<void(bool)>(
                                            [owner = owner_, path = *destination](bool shown) {
                                              if (shown) return;
                                              if (const auto self = owner.lock()) {
                                                self->tellSaved(path);
                                              }
                                            },
                                            shownIfDropped));
  }

  // The partial file and the empty file that held the name go; the user is
  // told in the window, without a question.
  void didFail() override {
    const auto keep = shared_from_this();
    const auto destination = destination_;
    if (destination) claims_->abandon(*destination);
    forget();
    tellFailed(destination);
  }

 private:
  // The Downloads folder, else the private temporary folder. The file is
  // created there, so that no other download can take its name; when neither
  // folder takes a file, the name is answered anyway and the engine reports
  // the failure.
  std::string claimDestination(const std::string& suggestedFilename) {
    const auto downloads = workspace_.downloadsFolder();
    if (downloads) {
      if (auto path = claims_->claim(suggestedFilename, *downloads)) return path->string();
    }
    const std::string temporary = workspace_.temporaryFolder();
    if (auto path = claims_->claim(suggestedFilename, temporary)) return path->string();
    return DownloadName::unique(suggestedFilename, downloads.value_or(temporary)).string();
  }

  void tellFailed(const std::optional<std::string>& destination) {
    const auto owner = owner_.lock();
    if (!owner) return;
    if (destination) {
      owner->noticeUser(Text::downloadFailed,
                        std::filesystem::path(*destination).filename().string());
    } else {
      owner->noticeUser(Text::downloadFailedUnnamed);
    }
  }

  void forget() {
    if (destination_) claims_->release(*destination_);
    destination_.reset();
    if (const auto owner = owner_.lock()) owner->forgetDownload(download_.get());
  }

  std::weak_ptr<WebController> owner_;
  platform::Workspace& workspace_;
  platform::Dispatcher& dispatcher_;
  std::shared_ptr<DownloadClaims> claims_;
  std::shared_ptr<platform::Download> download_;
  std::optional<std::string> destination_;
};

void WebController::didBecomeDownload(std::shared_ptr<platform::Download> download) {
  if (!download) return;
  auto handler = std::make_shared<DownloadHandler>(
      weak_from_this(), platform_.workspace(), platform_.dispatcher(), downloadClaims_, download);
  // The download holds its delegate weakly; the map keeps it alive.
  downloads_[download.get()] = handler;
  download->setDelegate(handler);
}

// Said in the window without a question: the page goes on, and a run of them
// (five downloads with no file viewer) asks the user nothing.
void WebController::tellUser(Text key, const std::string& subject) {
  noticeUser(key, subject);
}

void WebController::noticeUser(Text key, const std::string& subject,
                               std::optional<platform::NoticeAction> action) {
  if (!noticeHandler_) return;
  const Texts notices(wording_);
  noticeHandler_(notices(key, subject),
                 notices.rightToLeft() ? platform::LayoutDirection::rightToLeft
                                       : platform::LayoutDirection::leftToRight,
                 std::move(action));
}

// The name says which file; the folder is the Downloads folder the user knows (or,
// when that could not be made, a private one the Open button still reaches).
void WebController::tellSaved(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const Texts notices(wording_);
  const std::weak_ptr<WebController> weak = weak_from_this();
  noticeUser(Text::downloadFinished, name,
             platform::NoticeAction{
                 notices(Text::downloadOpen), [weak, path, name] {
                   const auto self = weak.lock();
                   if (!self) return;
                   self->platform_.workspace().openURL(
                       fileURL(path), platform::Completion<void(bool)>(
                                          [weak, name](bool opened) {
                                            const auto again = weak.lock();
                                            if (!opened && again) {
                                              again->noticeUser(Text::noApplicationForLink, name);
                                            }
                                          },
                                          true));
                 }});
}

void WebController::forgetDownload(const platform::Download* download) {
  downloads_.erase(download);
}

}  // namespace holmvik
