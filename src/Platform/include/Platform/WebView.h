#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MacCore/JsValue.h"
#include "Platform/Completion.h"

namespace holmvik::platform {

class Download;

// Whole HTML documents the backend shows in the engine's place when the main
// frame's load fails, one per cause. An empty document leaves that cause to
// the engine. Each page's "Try again" reloads the failed address.
struct LoadFailurePages {
  std::string offline;
  std::string notAnswering;
  std::string certificate;
};

struct WebViewConfiguration {
  // Appended to the engine's own user agent.
  std::string applicationNameForUserAgent;
  // Audio and video may start without a user gesture.
  bool mediaPlaybackRequiresUserAction = false;
  bool elementFullscreenEnabled = true;
  bool javaScriptCanOpenWindowsAutomatically = true;
  // The page is neither suspended nor throttled while the window is hidden.
  bool suspendWhenInactive = false;
  LoadFailurePages failurePages;
  // The web view always uses the persistent default website data store.
};

struct URLRequest {
  std::string url;
  // How long the load waits for its page; past it the load ends as one whose
  // server does not answer. Zero: no wait of its own.
  double timeoutSeconds = 60;
};

enum class NavigationActionPolicy { cancel, allow, download };

// The frames a user script is put into.
enum class ScriptFrames { mainFrameOnly, allFrames };

// Whether the user's own input (a click, a key) started a navigation, or the
// page's script did by itself (a timer, a load handler).
enum class UserGesture { absent, present };
enum class NavigationResponsePolicy { cancel, allow, download };

struct NavigationAction {
  std::optional<std::string> url;  // none when the request has no URL
  // Whether the target frame is the main frame; none when there is no target
  // frame (as for new-window navigations).
  std::optional<bool> targetIsMainFrame;
  bool shouldPerformDownload = false;  // e.g. a link with a download attribute
  UserGesture userGesture = UserGesture::absent;
};

struct NavigationResponse {
  bool isHTTP = false;
  // Header names are lower-cased; values as received.
  std::map<std::string, std::string> headers;
  bool canShowMIMEType = true;
  std::optional<std::string> url;
};

struct FrameInfo {
  bool isMainFrame = true;
  std::optional<std::string> url;  // the URL of the frame's request
};

struct ScriptMessage {
  std::string name;
  std::optional<JsValue> body;  // none for undefined
  FrameInfo frame;
};

struct SecurityOrigin {
  std::string scheme;
  std::string host;
  int port = 0;  // 0 for the scheme's default port
};

// What a capture request asks for: WebKit's own kinds, and the screen (a
// display-capture request).
enum class MediaCaptureType { camera, microphone, cameraAndMicrophone, screen };

enum class PermissionDecision { prompt, grant, deny };

// Whether the engine can connect a call to another person (the page sees
// RTCPeerConnection). An engine built without it still gives the page camera
// and microphone, so a call starts and then never reaches anyone.
enum class PeerConnections { available, unavailable };

struct OpenPanelParameters {
  bool allowsMultipleSelection = false;
  bool allowsDirectories = false;
};

// The answers a web view asks of its owner. Every method is called on the main
// thread; each completion is answered once, on the main thread, and may be
// answered after the method has returned. A completion the delegate drops
// answers the safe default: cancel, deny, or a cancelled panel.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;

  virtual void decidePolicyForNavigationAction(const NavigationAction& action,
                                               Completion<void(NavigationActionPolicy)> done) = 0;
  virtual void decidePolicyForNavigationResponse(
      const NavigationResponse& response, Completion<void(NavigationResponsePolicy)> done) = 0;
  // A navigation turned into a download; the delegate takes it over.
  virtual void didBecomeDownload(std::shared_ptr<Download> download) = 0;
  virtual void webContentProcessDidTerminate() = 0;
  // The main frame shows a new page (a load, a reload, a new process).
  virtual void mainFrameDidCommit() {}
  // A new-window request (window.open, target=_blank). No second web view is
  // ever made: the owner decides what to do with the URL.
  virtual void createWebView(const NavigationAction& action) = 0;

  virtual void runJavaScriptAlert(const std::string& message, const FrameInfo& frame,
                                  Completion<void()> done) = 0;
  virtual void runJavaScriptConfirm(const std::string& message, const FrameInfo& frame,
                                    Completion<void(bool)> done) = 0;
  virtual void runJavaScriptTextInput(const std::string& prompt,
                                      const std::optional<std::string>& defaultText,
                                      const FrameInfo& frame,
                                      Completion<void(std::optional<std::string>)> done) = 0;
  virtual void runOpenPanel(const OpenPanelParameters& parameters, const FrameInfo& frame,
                            Completion<void(std::optional<std::vector<std::string>>)> done) = 0;
  // The page asks to print (window.print()): `done` answers whether the
  // print dialog shows. Each dialog shown is told closed once it has gone.
  virtual void runPrintPanel(const FrameInfo& frame, Completion<void(bool)> done) = 0;
  virtual void printPanelClosed() = 0;
  // Camera, microphone or the screen for the requesting security origin;
  // `type` says which, so that a policy can tell them apart.
  virtual void requestMediaCapturePermission(const SecurityOrigin& origin, const FrameInfo& frame,
                                             MediaCaptureType type,
                                             Completion<void(PermissionDecision)> done) = 0;
  // The top frame's request for camera or microphone failed before any
  // permission was asked: the device is missing or held by another program.
  virtual void mediaCaptureDeviceMissing(const SecurityOrigin& origin) { (void)origin; }
};

// A reply to a script message: a value (or none) and an error text (or none).
using ScriptReply =
    Completion<void(std::optional<JsValue> value, std::optional<std::string> error)>;
using ScriptMessageHandler = std::function<void(const ScriptMessage&, ScriptReply reply)>;

// An embedded web view. All methods are main-thread only.
class WebView {
 public:
  virtual ~WebView() = default;

  // The delegate is held weakly; with none, every navigation is allowed and
  // every panel answered as cancelled.
  virtual void setDelegate(std::weak_ptr<WebViewDelegate> delegate) = 0;

  // A post to window.webkit.messageHandlers.<name> from the page reaches
  // `handler` with the sender frame; the reply resolves the page's promise.
  // The handler is held until removeAllScriptMessageHandlers().
  virtual void addScriptMessageHandlerWithReply(const std::string& name,
                                                ScriptMessageHandler handler) = 0;
  virtual void removeAllScriptMessageHandlers() = 0;

  // The script runs at document start, before the page's own scripts, in the
  // same world as the message handlers.
  virtual void addUserScript(const std::string& source, ScriptFrames frames) = 0;
  virtual void removeAllUserScripts() = 0;

  virtual void load(const URLRequest& request) = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  // Replaces the page with the given HTML (no base address).
  virtual void loadHTMLString(const std::string& html) = 0;
  virtual std::optional<std::string> url() const = 0;

  // Runs the script in the page's main frame; the result is not reported.
  virtual void evaluateJavaScript(const std::string& script) = 0;

  // Whether the engine has peer connections. Found out once per run, from the
  // first page a web view loads; answered once known. A completion dropped
  // unanswered reads as `available`, so that nothing claims calls are missing
  // when that is not known.
  virtual void peerConnections(Completion<void(PeerConnections)> done) = 0;

  // The page's zoom factor; 1 is actual size.
  virtual void setPageZoom(double zoom) = 0;
  virtual double pageZoom() const = 0;
};

}  // namespace holmvik::platform
