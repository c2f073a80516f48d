/*
 * Answers the web view's questions synchronously from preset values or WebPolicy, so tests run
 * without any dialog, and keeps what was asked for later assertions. A test sets the answers and
 * the download hook first, loads a page, then runs the main loop until a list or counter here
 * changes. A download that starts passes through the hook, where the test attaches a second
 * delegate that picks the file and notes the outcome.
 */
#pragma once

// The web view tests' implementations of the platform's delegates, kept together so
// that a change of the delegate interfaces is one small edit here.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MacCore/WebPolicy.h"
#include "Platform/Download.h"
#include "Platform/WebView.h"

namespace holmvik::e2e {

// Decides like the app's web controller (with the real WebPolicy) and
// records every question.
class RecordingDelegate : public platform::WebViewDelegate {
 public:
  explicit RecordingDelegate(std::string origin) : policy(std::move(origin)) {}

  struct Asked {
    // Its targetIsMainFrame has three states: true, false, and empty for a link that opens a new
    // window, as with target="_blank".
    platform::NavigationAction action;
    WebPolicy::Decision decision;
  };
  struct Capture {
    platform::SecurityOrigin origin;
    platform::FrameInfo frame;
    platform::MediaCaptureType type;
    platform::PermissionDecision answer;
  };

  WebPolicy policy;
  std::vector<Asked> navigations;
  std::vector<std::string> openedInBrowser;
  int signIns = 0;
  std::vector<platform::NavigationAction> newWindows;
  std::vector<Capture> captures;
  // Takes the texts of confirm and prompt panels too, in the order shown: alert("hello") then
  // confirm("sure?") gives "hello", "sure?".
  std::vector<std::string> alerts;
  std::vector<std::shared_ptr<platform::Download>> downloads;
  int terminations = 0;
  // Set it before the page starts a download, since this is where a test gives the download its
  // own delegate.
  std::function<void(std::shared_ptr<platform::Download>)> onDownload;

  // Answers of the panels.
  bool confirmAnswer = true;
  // Empty makes the page's prompt() return null, even when the page passed a default text; ""
  // returns an empty string.
  std::optional<std::string> promptAnswer;
  std::optional<std::vector<std::string>> openPanelAnswer;

  // Null until a navigation to exactly this url has been asked about, so tests can poll it.
  const Asked* askedFor(const std::string& url) const;

  void decidePolicyForNavigationAction(
      const platform::NavigationAction& action,
      platform::Completion<void(platform::NavigationActionPolicy)> done) override;
  void decidePolicyForNavigationResponse(
      const platform::NavigationResponse& response,
      platform::Completion<void(platform::NavigationResponsePolicy)> done) override;
  void didBecomeDownload(std::shared_ptr<platform::Download> download) override;
  void webContentProcessDidTerminate() override { ++terminations; }
  void createWebView(const platform::NavigationAction& action) override;
  void runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                          platform::Completion<void()> done) override;
  void runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                            platform::Completion<void(bool)> done) override;
  // The engine's tests print straight away.
  void runPrintPanel(const platform::FrameInfo&, platform::Completion<void(bool)> done) override {
    done(true);
  }
  void printPanelClosed() override {}
  void runJavaScriptTextInput(const std::string& prompt,
                              const std::optional<std::string>& defaultText,
                              const platform::FrameInfo&,
                              platform::Completion<void(std::optional<std::string>)> done) override;
  void runOpenPanel(
      const platform::OpenPanelParameters&, const platform::FrameInfo&,
      platform::Completion<void(std::optional<std::vector<std::string>>)> done) override;
  void requestMediaCapturePermission(
      const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
      platform::MediaCaptureType type,
      platform::Completion<void(platform::PermissionDecision)> done) override;
};

// Saves a download where the test says and records how it went.
class SavingDownload : public platform::DownloadDelegate {
 public:
  explicit SavingDownload(std::filesystem::path path) : path_(std::move(path)) {}
  // The suggested name is only recorded; the file goes to path_, so equal names from two downloads
  // cannot collide.
  void decideDestination(const std::string& suggested,
                         platform::Completion<void(std::string)> done) override;
  void didFinish() override { finished = true; }
  void didFail() override { failed = true; }
  std::string suggestedName;
  bool finished = false;
  // Wait for either flag, as a failed download never sets finished.
  bool failed = false;

 private:
  std::filesystem::path path_;
};

}  // namespace holmvik::e2e
