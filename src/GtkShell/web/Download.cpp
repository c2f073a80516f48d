#include "web/Download.h"

#include <string>
#include <utility>

#include "web/DownloadList.h"

namespace holmvik::gtk {

std::shared_ptr<Download> Download::start(WebKitDownload* download) {
  std::shared_ptr<Download> self(new Download());  // private constructor
  self->download_ = GRef<WebKitDownload>::retain(download);
  self->keepAlive_ = self;
  Download* owner = self.get();
  self->decide_ =
      SignalConnection::make<&Download::onDecideDestination>(download, "decide-destination", owner);
  self->finished_ = SignalConnection::make<&Download::onFinished>(download, "finished", owner);
  self->failedSignal_ = SignalConnection::make<&Download::onFailed>(download, "failed", owner);
  self->progress_ =
      SignalConnection::make<&Download::onProgress>(download, "notify::estimated-progress", owner);
  return self;
}

Download::~Download() {
  // Ended without "finished" (the engine let go of it): the list must not show it running.
  endListed(false);
}

void Download::setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void Download::willSaveAs(const std::string& path) {
  if (listed_ || path.empty()) return;
  path_ = path;
  listed_ = DownloadList::shared().add(path);
}

void Download::cancel() {
  webkit_download_cancel(download_.get());
}

gboolean Download::onDecideDestination(WebKitDownload* download, gchar* suggested) {
  // An empty path, or no answer at all, cancels the download.
  platform::Completion<void(std::string)> done(
      [held = retain(download)](const std::string& path) {
        if (path.empty()) {
          webkit_download_cancel(held.get());
        } else {
          // The app picked the path as free for this download (a stale file
          // of a crashed run may still be there).
          webkit_download_set_allow_overwrite(held.get(), TRUE);
          webkit_download_set_destination(held.get(), path.c_str());
        }
      },
      std::string());
  const auto* named =
      static_cast<const char*>(g_object_get_data(G_OBJECT(download), kDownloadNameKey));
  std::string name = named && *named ? named : suggested ? suggested : "";
  if (auto delegate = delegate_.lock()) {
    delegate->decideDestination(name, std::move(done));
  }
  return TRUE;  // answered through the completion, now or later
}

void Download::onFinished(WebKitDownload*) {
  auto keep = std::move(keepAlive_);  // released when this returns
  // The engine reports "finished" after "failed" as well.
  if (failed_) return;
  if (auto delegate = delegate_.lock()) delegate->didFinish();
  // The app moves the whole file to its name, or removes it when it cannot.
  endListed(!path_.empty() && g_file_test(path_.c_str(), G_FILE_TEST_IS_REGULAR));
}

void Download::onFailed(WebKitDownload*, GError*) {
  if (failed_) return;
  failed_ = true;
  endListed(false);
  if (auto delegate = delegate_.lock()) delegate->didFail();
}

void Download::onProgress(WebKitDownload* download, GParamSpec*) {
  if (listed_) {
    DownloadList::shared().setProgress(listed_, webkit_download_get_estimated_progress(download));
  }
}

void Download::endListed(bool saved) {
  if (!listed_) return;
  DownloadList::shared().finish(std::exchange(listed_, 0),
                                saved ? DownloadList::State::saved : DownloadList::State::failed);
}

}  // namespace holmvik::gtk
