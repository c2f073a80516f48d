#pragma once

// platform::Download over a WebKitDownload.

#include <webkit/webkit.h>

#include <memory>

#include "GtkObjectRef.h"
#include "Platform/Download.h"

namespace holmvik::gtk {

// Data on a WebKitDownload: the name the page's link gave the file (its
// download attribute), which wins over the engine's suggestion.
inline constexpr const char* kDownloadNameKey = "holmvik-download-name";

class GtkDownload final : public platform::Download,
                          public std::enable_shared_from_this<GtkDownload> {
 public:
  // Main thread. The download keeps itself alive until it has finished or
  // failed. Without a delegate when the engine asks for a destination, it is
  // cancelled.
  static std::shared_ptr<GtkDownload> start(WebKitDownload* download);
  ~GtkDownload() override;
  GtkDownload(const GtkDownload&) = delete;
  GtkDownload& operator=(const GtkDownload&) = delete;

  void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override;
  void cancel();

 private:
  GtkDownload() = default;
  static gboolean onDecideDestination(WebKitDownload*, gchar* suggested, gpointer self);
  static void onFinished(WebKitDownload*, gpointer self);
  static void onFailed(WebKitDownload*, GError*, gpointer self);

  GRef<WebKitDownload> download_;
  std::weak_ptr<platform::DownloadDelegate> delegate_;
  std::shared_ptr<GtkDownload> keepAlive_;
  bool failed_ = false;
};

}  // namespace holmvik::gtk
