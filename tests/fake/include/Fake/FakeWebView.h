#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fake/Capture.h"
#include "Platform/WebView.h"

namespace holmvik::fake {

// Records every call made on the web view; the test plays the engine: it fires
// the delegate's questions and the page's script messages and reads the
// answers from the returned captures (after pumping the dispatcher when the
// owner answers later).
class FakeWebView final : public platform::WebView {
 public:
  struct UserScript {
    std::string source;
    platform::ScriptFrames frames = platform::ScriptFrames::allFrames;
    friend bool operator==(const UserScript&, const UserScript&) = default;
  };

  explicit FakeWebView(platform::WebViewConfiguration made) : configuration(std::move(made)) {}

  void setDelegate(std::weak_ptr<platform::WebViewDelegate> delegate) override;
  void addScriptMessageHandlerWithReply(const std::string& name,
                                        platform::ScriptMessageHandler handler) override;
  void removeAllScriptMessageHandlers() override;
  void addUserScript(const std::string& source, platform::ScriptFrames frames) override;
  void removeAllUserScripts() override;
  void load(const platform::URLRequest& request) override;
  void reload() override { ++reloadCount; }
  void stopLoading() override { ++stopCount; }
  void loadHTMLString(const std::string& html) override;
  std::optional<std::string> url() const override { return currentURL; }
  void evaluateJavaScript(const std::string& script) override { evaluated.push_back(script); }
  void peerConnections(platform::Completion<void(platform::PeerConnections)> done) override {
    peerQuestions.push_back(std::move(done));
  }
  // The engine answers every open question about peer connections.
  void answerPeerConnections(platform::PeerConnections answer);
  void setPageZoom(double value) override { zoom = value; }
  double pageZoom() const override { return zoom; }

  std::shared_ptr<platform::WebViewDelegate> delegate() const { return delegate_.lock(); }
  bool hasHandler(const std::string& name) const { return handlers.count(name) > 0; }

  // The page posts `body` to handler `name` from `frame`. Without such a
  // handler nothing is delivered and the answer stays unanswered.
  Capture<ScriptAnswer> postMessage(const std::string& name, std::optional<JsValue> body,
                                    platform::FrameInfo frame = {});

  // Delegate questions. Without a delegate each is answered at once the way
  // the engine does then: navigations allowed, panels cancelled, media
  // capture left to a prompt.
  Capture<platform::NavigationActionPolicy> decideAction(const platform::NavigationAction& action);
  Capture<platform::NavigationResponsePolicy> decideResponse(
      const platform::NavigationResponse& response);
  void becomeDownload(std::shared_ptr<platform::Download> download);
  void terminateWebContent();
  // A new page shows in the main frame.
  void commitMainFrame();
  void requestNewWindow(const platform::NavigationAction& action);
  Done alert(const std::string& message, const platform::FrameInfo& frame = {});
  Capture<bool> confirm(const std::string& message, const platform::FrameInfo& frame = {});
  Capture<std::optional<std::string>> textInput(const std::string& prompt,
                                                const std::optional<std::string>& defaultText,
                                                const platform::FrameInfo& frame = {});
  // The page asks to print; the test closes the dialog with printClosed().
  Capture<bool> print(const platform::FrameInfo& frame = {});
  void printClosed();
  Capture<std::optional<std::vector<std::string>>> openPanel(
      platform::OpenPanelParameters parameters, const platform::FrameInfo& frame = {});
  Capture<platform::PermissionDecision> requestMediaCapture(
      const platform::SecurityOrigin& origin, const platform::FrameInfo& frame = {},
      platform::MediaCaptureType type = platform::MediaCaptureType::cameraAndMicrophone);
  // The top frame's capture failed for want of a device.
  void mediaCaptureDeviceMissing(const platform::SecurityOrigin& origin) {
    if (auto d = delegate()) d->mediaCaptureDeviceMissing(origin);
  }

  const platform::WebViewConfiguration configuration;
  std::map<std::string, platform::ScriptMessageHandler> handlers;
  std::vector<std::string> handlerNamesAdded;  // every name, in order
  std::size_t removeAllHandlersCount = 0;
  std::vector<UserScript> userScripts;
  std::size_t removeAllUserScriptsCount = 0;
  std::vector<platform::URLRequest> loads;
  std::size_t reloadCount = 0;
  std::size_t stopCount = 0;
  std::vector<std::string> htmlLoads;
  std::vector<std::string> evaluated;
  // What url() answers; load() sets it to the request's URL, loadHTMLString
  // to "about:blank".
  std::optional<std::string> currentURL;
  std::size_t setDelegateCount = 0;
  double zoom = 1;
  std::vector<platform::Completion<void(platform::PeerConnections)>> peerQuestions;

 private:
  std::weak_ptr<platform::WebViewDelegate> delegate_;
};

}  // namespace holmvik::fake
