#include "web/WebView.h"

#include <utility>

#include "ShellCore/WebScripts.h"
#include "web/PageView.h"
#include "web/PeerConnections.h"
#include "web/WebProcessLimits.h"

namespace holmvik::gtk {
namespace {

using Clock = shell::WebFrameTracker::Clock;
constexpr const char* kOwnerKey = "holmvik-gtk-web-view";

using UserScriptPtr = GBoxed<WebKitUserScript, webkit_user_script_get_type>;
using FeatureListPtr = GBoxed<WebKitFeatureList, webkit_feature_list_get_type>;

}  // namespace

std::shared_ptr<WebView> WebView::create(WebKitNetworkSession* session,
                                         const platform::WebViewConfiguration& configuration,
                                         platform::Dispatcher& dispatcher) {
  std::shared_ptr<WebView> view(new WebView(dispatcher));  // private constructor
  view->configure(session, configuration);
  view->attachOwner();
  view->watchConnectivity();
  return view;
}

std::shared_ptr<WebView> WebView::owning(WebKitWebView* view) {
  if (!view) return nullptr;
  auto* owner = static_cast<std::weak_ptr<WebView>*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
  return owner ? owner->lock() : nullptr;
}

void WebView::configure(WebKitNetworkSession* session,
                        const platform::WebViewConfiguration& configuration) {
  failurePages_ = configuration.failurePages;
  contentManager_ = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  GObject* object = G_OBJECT(g_object_new(pageViewType(), "network-session", session, "web-context",
                                          appWebContext(), "user-content-manager",
                                          contentManager_.get(), nullptr));
  view_ = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(object)));
  helperWidgets_ = std::make_unique<WebViewHelperWidgets>(view_.get());
  memoryWatch_ = WebProcessMemoryWatch::forViews();

  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  webkit_settings_set_media_playback_requires_user_gesture(
      settings, configuration.mediaPlaybackRequiresUserAction);
  webkit_settings_set_enable_fullscreen(settings, configuration.elementFullscreenEnabled);
  webkit_settings_set_javascript_can_open_windows_automatically(
      settings, configuration.javaScriptCanOpenWindowsAutomatically);
  // Camera and microphone for the workspace. WebRTC is asked for too, but an
  // engine built without it (Debian's) ignores that: it has no peer
  // connections, so calls cannot connect (see PeerConnections.h).
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  // No back and forward swipes: for them the engine keeps a picture of the
  // whole view for every history entry, also those a web app adds with
  // history.pushState, up to 400 MB in the app's own process (100 pushState
  // calls grew it by 380 MiB). The page's own back and forward stay.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (!configuration.applicationNameForUserAgent.empty()) {
    std::string agent = webkit_settings_get_user_agent(settings);
    agent += " " + configuration.applicationNameForUserAgent;
    webkit_settings_set_user_agent(settings, agent.c_str());
  }
  // WebKitGTK has no scheduling policy for hidden views; these two features
  // are what slows a hidden page down. The Navigation API lets the isolated
  // reporter see script navigations of the top frame (location, form.submit())
  // before their request leaves, so they are decided as top-frame ones.
  FeatureListPtr features(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    const char* id = webkit_feature_get_identifier(feature);
    if (!configuration.suspendWhenInactive &&
        (g_str_equal(id, "HiddenPageDOMTimerThrottling") ||
         g_str_equal(id, "HiddenPageCSSAnimationSuspension"))) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    } else if (g_str_equal(id, "NavigationAPI")) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }

  connectSignals();
  installScripts();
}

void WebView::connectSignals() {
  webkit_user_content_manager_register_script_message_handler(
      contentManager_.get(), shell::webscripts::reportHandlerName, shell::webscripts::worldName);
  std::string reportSignal =
      std::string("script-message-received::") + shell::webscripts::reportHandlerName;
  WebKitWebView* view = view_.get();
  using When = SignalConnection::When;
  signals_.push_back(SignalConnection::make<&WebView::onFrameReport>(contentManager_.get(),
                                                                     reportSignal.c_str(), this));
  signals_.push_back(SignalConnection::make<&WebView::onDecidePolicy>(view, "decide-policy", this));
  signals_.push_back(SignalConnection::make<&WebView::onCreate>(view, "create", this));
  signals_.push_back(SignalConnection::make<&WebView::onContextMenu>(view, "context-menu", this));
  signals_.push_back(SignalConnection::make<&WebView::onLoadChanged>(view, "load-changed", this));
  signals_.push_back(SignalConnection::make<&WebView::onWebProcessTerminated>(
      view, "web-process-terminated", this));
  signals_.push_back(SignalConnection::make<&WebView::onResponsive>(
      view, "notify::is-web-process-responsive", this));
  // A page spinning in a loop would keep its process alive after the app has
  // gone (the engine gives it seconds to notice): it ends with the app.
  if (GApplication* application = g_application_get_default()) {
    application_ = retain(application);
    signals_.push_back(
        SignalConnection::make<&WebView::onApplicationShutdown>(application, "shutdown", this));
  }
  signals_.push_back(SignalConnection::make<&WebView::onScriptDialog>(view, "script-dialog", this));
  signals_.push_back(
      SignalConnection::make<&WebView::onRunFileChooser>(view, "run-file-chooser", this));
  signals_.push_back(
      SignalConnection::make<&WebView::onPermissionRequest>(view, "permission-request", this));
  signals_.push_back(SignalConnection::make<&WebView::onLoadFailed>(view, "load-failed", this));
  // A certificate the app may still trust is checked first; the error page
  // comes after it.
  signals_.push_back(SignalConnection::make<&WebView::onTlsErrorsCheck>(
      view, "load-failed-with-tls-errors", this));
  signals_.push_back(SignalConnection::make<&WebView::onLoadFailedWithTlsErrors>(
      view, "load-failed-with-tls-errors", this, When::after));
}

void WebView::onApplicationShutdown(GApplication*) {
  webkit_web_view_terminate_web_process(view_.get());
}

void WebView::attachOwner() {
  g_object_set_data_full(
      G_OBJECT(view_.get()), kOwnerKey,
      std::make_unique<std::weak_ptr<WebView>>(weak_from_this()).release(), [](gpointer data) {
        std::unique_ptr<std::weak_ptr<WebView>> owner(static_cast<std::weak_ptr<WebView>*>(data));
      });
}

WebView::~WebView() {
  signals_.clear();
  endAnswerWait();
  if (contentManager_) {
    unregisterHandlers();
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), shell::webscripts::reportHandlerName, shell::webscripts::worldName);
  }
  if (view_) {
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, nullptr);
    // A page the app lets go of runs nothing more. A page that does not
    // answer would otherwise live on for seconds, and hold up what waits for
    // its process (the removal of the website data at a change of company).
    webkit_web_view_terminate_web_process(view_.get());
  }
}

void WebView::setDelegate(std::weak_ptr<platform::WebViewDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void WebView::addScriptMessageHandlerWithReply(const std::string& name,
                                               platform::ScriptMessageHandler handler) {
  if (name.empty() || name == shell::webscripts::reportHandlerName) return;
  if (auto it = handlers_.find(name); it != handlers_.end()) {
    it->second.handler = std::move(handler);
    return;
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          contentManager_.get(), name.c_str(), shell::webscripts::worldName)) {
    return;
  }
  Handler entry;
  entry.handler = std::move(handler);
  entry.slot = std::make_unique<HandlerSlot>(HandlerSlot{this, name});
  std::string signal = "script-message-with-reply-received::" + name;
  entry.signal = SignalConnection::make<&HandlerSlot::onMessage>(contentManager_.get(),
                                                                 signal.c_str(), entry.slot.get());
  handlers_.emplace(name, std::move(entry));
  installScripts();
}

void WebView::unregisterHandlers() {
  for (const auto& [name, handler] : handlers_) {
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), name.c_str(), shell::webscripts::worldName);
  }
  handlers_.clear();
}

void WebView::removeAllScriptMessageHandlers() {
  unregisterHandlers();
  installScripts();
}

void WebView::addUserScript(const std::string& source, platform::ScriptFrames frames) {
  userScripts_.push_back({source, frames});
  installScripts();
}

void WebView::removeAllUserScripts() {
  userScripts_.clear();
  installScripts();
}

void WebView::installScripts() {
  WebKitUserContentManager* manager = contentManager_.get();
  webkit_user_content_manager_remove_all_scripts(manager);
  auto add = [manager](const std::string& source, WebKitUserContentInjectedFrames frames,
                       const char* world) {
    UserScriptPtr script(
        world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                 nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), frames,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                       nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  };
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers_) names.push_back(name);

  add(shell::webscripts::captureSignal(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  add(shell::webscripts::reporter(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      shell::webscripts::worldName);
  if (!names.empty()) {
    add(shell::webscripts::relay(names), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        shell::webscripts::worldName);
    add(shell::webscripts::pageStandIn(names), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }
  // The app's scripts run in the page world, after the stand-in, so that they
  // find the message handlers in place.
  for (const auto& script : userScripts_) {
    add(script.source,
        script.frames == platform::ScriptFrames::mainFrameOnly
            ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
            : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        nullptr);
  }
}

void WebView::expectOwnLoad(const std::string& url) {
  auto now = Clock::now();
  tracker_.expectOwnLoad(url, now);
  // The engine reports the address in its normalised form.
  auto request = GRef<WebKitURIRequest>::adopt(webkit_uri_request_new(url.c_str()));
  std::string normalised = webkit_uri_request_get_uri(request.get());
  if (normalised != url) tracker_.expectOwnLoad(normalised, now);
}

void WebView::load(const platform::URLRequest& request) {
  expectOwnLoad(request.url);
  // Before the engine is asked: it opens a connection to the host as soon as
  // the load is handed over, ahead of the navigation's policy question, and a
  // certificate allowed only then would cost that connection.
  if (navigationObserver_) navigationObserver_(request.url);
  healArmed_ = true;
  webkit_web_view_load_uri(view_.get(), request.url.c_str());
  awaitAnswer(request);
}

void WebView::reload() {
  healArmed_ = true;
  reloadShown();
}

void WebView::reloadShown() {
  endAnswerWait();
  endIfNotAnswering();
  if (auto current = url()) expectOwnLoad(*current);
  webkit_web_view_reload(view_.get());
  redoIfStuck([](WebView& self) { self.reloadShown(); });
}

void WebView::stopLoading() {
  endAnswerWait();
  endIfNotAnswering();
  webkit_web_view_stop_loading(view_.get());
}

void WebView::loadHTMLString(const std::string& html) {
  endAnswerWait();
  endIfNotAnswering();
  expectOwnLoad("about:blank");
  webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
  redoIfStuck([html](WebView& self) { self.loadHTMLString(html); });
}

// A page spinning in a loop answers nothing, so the engine would never carry
// out what the user asked for (a reload, leaving the company): its process
// is ended, and the engine starts a new one for the next load.
void WebView::endIfNotAnswering() {
  if (webkit_web_view_get_is_web_process_responsive(view_.get())) return;
  webkit_web_view_terminate_web_process(view_.get());
}

void WebView::redoIfStuck(std::function<void(WebView&)> action) {
  stuckAction_ = std::move(action);
}

void WebView::onResponsive(WebKitWebView*, GParamSpec*) {
  if (webkit_web_view_get_is_web_process_responsive(view_.get())) return;
  // The engine found the page not answering after the user asked for
  // something: end the process and ask again.
  if (auto action = std::exchange(stuckAction_, nullptr)) {
    webkit_web_view_terminate_web_process(view_.get());
    action(*this);
  }
}

std::optional<std::string> WebView::url() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

void WebView::peerConnections(platform::Completion<void(platform::PeerConnections)> done) {
  peerconnections::whenKnown(dispatcher_, std::move(done));
}

void WebView::evaluateJavaScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace holmvik::gtk
