#pragma once

// platform::Download over a WebKitDownload.

#include <webkit/webkit.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Download.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Data on a WebKitDownload: the name the page's link gave the file (its
// download attribute), which wins over the engine's suggestion.
inline constexpr const char* kDownloadNameKey = "holmvik-download-name";

// Reports its name, progress and end to the process's download list once the
// app has chosen its file.
class Download final : public platform::Download, public std::enable_shared_from_this<Download> {
 public:
  // Main thread. The download keeps itself alive until it has finished or
  // failed. Without a delegate when the engine asks for a destination, it is
  // cancelled.
  static std::shared_ptr<Download> start(WebKitDownload* download);
  ~Download() override;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override;
  void willSaveAs(const std::string& path) override;
  void cancel();

 private:
  Download() = default;
  gboolean onDecideDestination(WebKitDownload* download, gchar* suggested);
  void onFinished(WebKitDownload* download);
  void onFailed(WebKitDownload* download, GError* error);
  void onProgress(WebKitDownload* download, GParamSpec* spec);
  void endListed(bool saved);

  GRef<WebKitDownload> download_;
  std::weak_ptr<platform::DownloadDelegate> delegate_;
  std::shared_ptr<Download> keepAlive_;
  bool failed_ = false;
  std::string path_;
  std::uint64_t listed_ = 0;  // its entry in the download list; 0: none yet
  SignalConnection decide_;
  SignalConnection finished_;
  SignalConnection failedSignal_;
  SignalConnection progress_;
};

}  // namespace holmvik::gtk
