#pragma once

#include <memory>
#include <string>

#include "Platform/Completion.h"

namespace holmvik::platform {

// Download events, on the main thread.
class DownloadDelegate {
 public:
  virtual ~DownloadDelegate() = default;
  // Answer the absolute file path to write to; an empty path (or a dropped
  // completion) cancels the download. The engine writes over a file that is
  // there: the delegate picked the path as free for this download.
  virtual void decideDestination(const std::string& suggestedFilename,
                                 Completion<void(std::string path)> done) = 0;
  virtual void didFinish() = 0;
  // The download ended without its file (a full disk, a server gone); the
  // engine has removed what it wrote.
  virtual void didFail() = 0;
};

// A running download. Its identity is the object itself.
class Download {
 public:
  virtual ~Download() = default;
  // Held weakly. Set it from didBecomeDownload(), before returning.
  virtual void setDelegate(std::weak_ptr<DownloadDelegate> delegate) = 0;
  // The file the download ends up as, once the delegate has chosen it (the
  // engine may write to another path first). For the platform's own list of
  // downloads; nothing to do where there is none.
  virtual void willSaveAs(const std::string& path) { (void)path; }
};

}  // namespace holmvik::platform
