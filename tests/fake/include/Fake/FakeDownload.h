#pragma once

#include <memory>
#include <string>

#include "Fake/Capture.h"
#include "Platform/Download.h"

namespace holmvik::fake {

// A download the test drives: it asks its delegate for a destination and then
// finishes or fails.
class FakeDownload final : public platform::Download {
 public:
  void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  void willSaveAs(const std::string& path) override { savedAs = path; }

  std::shared_ptr<platform::DownloadDelegate> delegate() const { return delegate_.lock(); }
  bool hasDelegate() const { return !delegate_.expired(); }

  // Each does nothing without a delegate (the answer stays unanswered).
  Capture<std::string> decideDestination(const std::string& suggestedFilename);
  void finish();
  void fail();

  // The file the delegate named as the download's end.
  std::string savedAs;

 private:
  std::weak_ptr<platform::DownloadDelegate> delegate_;
};

}  // namespace holmvik::fake
