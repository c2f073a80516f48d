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
  // completion) cancels the download. The delegate may have created the file
  // to hold the name: the engine writes over it.
  virtual void decideDestination(const std::string& suggestedFilename,
                                 Completion<void(std::string path)> done) = 0;
  virtual void didFinish() = 0;
  virtual void didFail() = 0;
};

// A running download. Its identity is the object itself.
class Download {
 public:
  virtual ~Download() = default;
  // Held weakly. Set it from didBecomeDownload(), before returning.
  virtual void setDelegate(std::weak_ptr<DownloadDelegate> delegate) = 0;
};

}  // namespace holmvik::platform
