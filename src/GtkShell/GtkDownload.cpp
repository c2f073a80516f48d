#include "GtkDownload.h"

#include <string>
#include <utility>

namespace holmvik::gtk {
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
  if (auto delegate = self->delegate_.lock()) {
    delegate->decideDestination(name, std::move(done));
  }
  return TRUE;  // answered through the completion, now or later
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
