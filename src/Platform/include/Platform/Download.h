#pragma once

#include <functional>
#include <memory>
#include <string>

namespace holmvik::platform {

// Download events, on the main thread.
class DownloadDelegate {
 public:
  virtual ~DownloadDelegate() = default;
  // Answer the absolute file path to write to, exactly once.
  virtual void decideDestination(const std::string& suggestedFilename,
                                 std::function<void(std::string path)> done) = 0;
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
