#include "GtkDownload.h"

#include <string>

namespace holmvik::gtk {
namespace {

// Answers the engine's destination question exactly once; an answer the
// delegate never gives cancels the download.
class PendingDestination {
 public:
  explicit PendingDestination(WebKitDownload* download)
      : download_(GRef<WebKitDownload>::retain(download)) {}
  ~PendingDestination() {
    if (!answered_) webkit_download_cancel(download_.get());
  }
  PendingDestination(const PendingDestination&) = delete;
  PendingDestination& operator=(const PendingDestination&) = delete;

  void answer(const std::string& path) {
    if (answered_) return;
    answered_ = true;
    if (path.empty()) {
      webkit_download_cancel(download_.get());
    } else {
      webkit_download_set_destination(download_.get(), path.c_str());
    }
  }

 private:
  GRef<WebKitDownload> download_;
  bool answered_ = false;
};

}  // namespace

std::shared_ptr<GtkDownload> GtkDownload::start(WebKitDownload* download) {
  std::shared_ptr<GtkDownload> self(new GtkDownload());  // private constructor
  self->download_ = GRef<WebKitDownload>::retain(download);
  self->keepAlive_ = self;
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), self.get());
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), self.get());
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), self.get());
  return self;
}

GtkDownload::~GtkDownload() {
  if (download_) g_signal_handlers_disconnect_by_data(download_.get(), this);
}

void GtkDownload::setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void GtkDownload::cancel() {
  webkit_download_cancel(download_.get());
}

gboolean GtkDownload::onDecideDestination(WebKitDownload* download, gchar* suggested,
                                          gpointer data) {
  auto* self = static_cast<GtkDownload*>(data);
  auto pending = std::make_shared<PendingDestination>(download);
  if (auto delegate = self->delegate_.lock()) {
    delegate->decideDestination(suggested ? suggested : "",
                                [pending](std::string path) { pending->answer(path); });
  }
  return TRUE;  // answered through `pending`, now or later
}

void GtkDownload::onFinished(WebKitDownload*, gpointer data) {
  auto* self = static_cast<GtkDownload*>(data);
  auto keep = std::move(self->keepAlive_);  // released when this returns
  // The engine reports "finished" after "failed" as well.
  if (self->failed_) return;
  if (auto delegate = self->delegate_.lock()) delegate->didFinish();
}

void GtkDownload::onFailed(WebKitDownload*, GError*, gpointer data) {
  auto* self = static_cast<GtkDownload*>(data);
  if (self->failed_) return;
  self->failed_ = true;
  if (auto delegate = self->delegate_.lock()) delegate->didFail();
}

}  // namespace holmvik::gtk
