#pragma once

// platform::WebView over a WebKitGTK 6.0 web view. The class is split by
// concern: WebView.cpp (set-up, loading, scripts), WebViewNavigation.cpp
// (policy decisions), WebViewDownloads.cpp (links with a download attribute),
// WebViewPanels.cpp (script dialogs and file choosers), WebViewCapture.cpp
// (camera and microphone), WebViewMessages.cpp (page messages and the isolated
// world's frame reports), WebViewFailure.cpp (the app's own page in place of
// the engine's error page, and the load's time-out), WebViewHealing.cpp (that
// page reloaded once when the network or the computer is back) and
// WebViewZoom.cpp (zoom levels).

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatcher.h"
#include "Platform/WebView.h"
#include "ShellCore/WebFrameTracker.h"
#include "support/ConnectivityWatch.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"
#include "web/WebProcessMemoryWatch.h"
#include "web/WebViewHelperWidgets.h"

namespace holmvik::gtk {

class WebView final : public platform::WebView, public std::enable_shared_from_this<WebView> {
 public:
  // Main thread. The view uses `session` (the app's persistent store); its
  // deferred work goes through `dispatcher`, which outlives it.
  static std::shared_ptr<WebView> create(WebKitNetworkSession* session,
                                         const platform::WebViewConfiguration& configuration,
                                         platform::Dispatcher& dispatcher);
  ~WebView() override;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // The WebView that owns `view`, if any and still alive.
  static std::shared_ptr<WebView> owning(WebKitWebView* view);

  WebKitWebView* webView() const { return view_.get(); }
  // Told the address of every navigation before it is answered, and of the
  // app's own loads before they are handed to the engine (the demo CA trust
  // uses it to allow its certificate for the host in time).
  void setNavigationObserver(std::function<void(const std::string& url)> observer) {
    navigationObserver_ = std::move(observer);
  }
  // Asked, ahead of the app's error page, whether a certificate the engine
  // refused may be trusted for `host` after all; if so the address loads again.
  using CertificateCheck =
      std::function<bool(const std::string& host, GTlsCertificate*, GTlsCertificateFlags)>;
  void setCertificateCheck(CertificateCheck check) { certificateCheck_ = std::move(check); }
  std::shared_ptr<platform::WebViewDelegate> delegate() const { return delegate_.lock(); }
  // What the engine says of the top frame, for the asks it does not say the frame of.
  platform::FrameInfo topFrameInfo() const;

  void setDelegate(std::weak_ptr<platform::WebViewDelegate> delegate) override;
  void addScriptMessageHandlerWithReply(const std::string& name,
                                        platform::ScriptMessageHandler handler) override;
  void removeAllScriptMessageHandlers() override;
  void addUserScript(const std::string& source, platform::ScriptFrames frames) override;
  void removeAllUserScripts() override;
  void load(const platform::URLRequest& request) override;
  void reload() override;
  void stopLoading() override;
  void loadHTMLString(const std::string& html) override;
  std::optional<std::string> url() const override;
  void evaluateJavaScript(const std::string& script) override;
  void peerConnections(platform::Completion<void(platform::PeerConnections)> done) override;
  void setPageZoom(double zoom) override;
  double pageZoom() const override;

  // What the healing of failed loads saw, for tests: connectivity events
  // weighed, the reloads they made, and whether a failure page stands ready
  // to be healed (shown in full, nothing loading).
  struct HealingCount {
    int events = 0;
    int reloads = 0;
    bool failureShown = false;
  };
  HealingCount healingCount() const;

 private:
  // What a held policy decision is finally told.
  enum class Verdict { use, ignore, download };
  // Answers a held policy decision once; dropped unanswered it ignores the
  // navigation, so a lost completion cannot let a load through.
  using PolicyAnswer = platform::Completion<void(Verdict)>;

  struct UserScript {
    std::string source;
    platform::ScriptFrames frames = platform::ScriptFrames::mainFrameOnly;
  };
  // What a named handler's signal calls: the signal does not say the name.
  struct HandlerSlot {
    WebView* self;
    std::string name;
    gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply);
  };
  struct Handler {
    platform::ScriptMessageHandler handler;
    std::unique_ptr<HandlerSlot> slot;  // the signal's owner
    SignalConnection signal;            // ends before its slot
  };

  explicit WebView(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
  void configure(WebKitNetworkSession* session,
                 const platform::WebViewConfiguration& configuration);
  void connectSignals();
  void attachOwner();
  void installScripts();
  void expectOwnLoad(const std::string& url);
  void unregisterHandlers();
  // Ends the page's process when the engine finds that it does not answer.
  void endIfNotAnswering();
  // What to do again, on a fresh process, should the engine find the page not
  // answering before the asked-for load shows.
  void redoIfStuck(std::function<void(WebView&)> action);
  void onResponsive(WebKitWebView*, GParamSpec*);
  void onApplicationShutdown(GApplication*);
  // The engine's reload of the page shown, as the user's and the healing's.
  void reloadShown();

  // Healing: the failure page shown for a failed load is reloaded once when
  // the network returns or the computer wakes (WebViewHealing.cpp).
  void watchConnectivity();
  void failureShown(const char* failingUri);
  void committed();
  void rearmHealing();
  void heal();
  bool failureSettled() const;

  // Navigation.
  static PolicyAnswer answerFor(WebKitPolicyDecision* decision);
  void decideNavigation(WebKitPolicyDecision* decision);
  void decideNewWindow(WebKitPolicyDecision* decision);
  void decideResponse(WebKitPolicyDecision* decision);
  void askNavigation(PolicyAnswer answer, const platform::NavigationAction& navigation,
                     platform::UniqueFunction<void(PolicyAnswer)> onAllow);
  void askResponse(const GRef<WebKitPolicyDecision>& decision, PolicyAnswer answer);
  // A link with a download attribute, fetched apart from the page's navigations.
  void downloadLink(platform::NavigationAction navigation, std::string name);
  // Starts the engine's download of `url`; a blob address only once the
  // engine's network side knows it.
  void fetchAsDownload(const std::string& url, std::string name);
  void startDownload(const std::string& url, const std::string& name);

  // Page messages and reports.
  void onScriptMessage(const std::string& name, JSCValue* value, WebKitScriptMessageReply* reply);
  void onFrameReport(WebKitUserContentManager*, JSCValue* value);

  // Signal handlers.
  gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type);
  GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action);
  // Undo and Redo join the engine's own editing entries in a text field's menu.
  gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit);
  void onLoadChanged(WebKitWebView*, WebKitLoadEvent event);
  void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason);
  gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog);
  gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request);
  gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request);
  gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error);
  gboolean onTlsErrorsCheck(WebKitWebView*, gchar* failingUri, GTlsCertificate* certificate,
                            GTlsCertificateFlags errors);
  gboolean onLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate*,
                                     GTlsCertificateFlags);
  // Shows `page` in place of the failed address; false when there is none.
  bool showFailurePage(const std::string& page, const char* failingUri);
  // The app's own load gets its request's time-out: with no page by then it
  // ends as a server that does not answer. Any other load ends the wait.
  void awaitAnswer(const platform::URLRequest& request);
  void endAnswerWait();

  // A serialised origin ("https://host:port"); empty parts for an opaque one.
  static platform::SecurityOrigin originFromText(const std::string& text);

  platform::Dispatcher& dispatcher_;
  GRef<WebKitWebView> view_;
  GRef<WebKitUserContentManager> contentManager_;
  std::weak_ptr<platform::WebViewDelegate> delegate_;
  std::map<std::string, Handler> handlers_;
  std::vector<UserScript> userScripts_;
  shell::WebFrameTracker tracker_;
  std::function<void(const std::string&)> navigationObserver_;
  CertificateCheck certificateCheck_;
  platform::LoadFailurePages failurePages_;
  std::function<void(WebView&)> stuckAction_;
  platform::Dispatcher::TimerId answerWait_ = 0;
  GRef<GApplication> application_;
  std::unique_ptr<WebViewHelperWidgets> helperWidgets_;
  // A failed load shows (the app's page or the engine's), and whether the
  // app's page is still to commit in its place.
  bool failureShown_ = false;
  bool failurePagePending_ = false;
  std::string failingUri_;
  // One automatic reload per failure: spent by a reload, given back by a page
  // that loads, by the user's own load, and when the network or the computer
  // goes away again.
  bool healArmed_ = true;
  HealingCount healing_;
  std::unique_ptr<ConnectivityWatch> connectivity_;
  std::shared_ptr<WebProcessMemoryWatch> memoryWatch_;
  // Last, so that they end first: no signal reaches a view half torn down.
  std::vector<SignalConnection> signals_;
};

}  // namespace holmvik::gtk
