/*
 * Wraps a WebKitGTK web view and turns its signals into questions for a weakly held delegate,
 * whose answers may come later. Each held request sits in a small shared object captured by the
 * answer callback, so dropping the callback unanswered gives the refusing or empty answer.
 * Navigations pass from policy decision to response decision, with the tracker carrying frame
 * reports, own loads and allowed addresses between them. Injected scripts in a separate script
 * world supply those reports and relay page messages, so the script set is rebuilt whenever
 * handlers or user scripts change. Creation must go through create(), because the callbacks rely
 * on weak_from_this().
 */
#include "GtkWebView.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "GtkDownload.h"
#include "GtkWebJson.h"
#include "GtkWebScripts.h"

namespace holmvik::gtk {
namespace {

using Clock = GtkWebFrameTracker::Clock;
// Key under which the GObject carries a heap-allocated weak_ptr to its wrapper. attachOwner() sets
// it, owning() reads it and the destructor clears it.
constexpr const char* kOwnerKey = "holmvik-gtk-web-view";

// g_uri_peek_scheme returns the scheme in lower case, so "HTTPS:" matches too, and null for text
// without a valid scheme, which counts as not http.
bool isHttp(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

// Reads a property without converting it: a number 5 does not become "5", and a missing property,
// which reads as undefined, gives nullopt. Callers can therefore tell an absent field from an
// empty string.
std::optional<std::string> stringProperty(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  GChars text(jsc_value_to_string(value.get()));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

// Truthiness does not count here: 1 or "true" gives false, as does a missing property. A report
// that leaves a flag out therefore means "no".
bool boolProperty(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return false;
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

platform::SecurityOrigin originFromText(const std::string& text) {
  platform::SecurityOrigin origin;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return origin;  // an opaque origin ("null") has no scheme, host or port
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  origin.scheme = scheme ? scheme : "";
  origin.host = host ? host : "";
  // GLib reports -1 when the address names no port, and that becomes 0. An explicit 8443 stays
  // 8443; the scheme's default port is not filled in.
  origin.port = std::max(g_uri_get_port(uri), 0);
  g_uri_unref(uri);
  return origin;
}

// A script dialog held open until the delegate answers; closed (with the
// answer given so far, or the cancel answer) exactly once.
class PendingDialog {
 public:
  // The extra reference keeps the dialog alive after the signal handler has returned, which is
  // what lets the delegate answer later.
  explicit PendingDialog(WebKitScriptDialog* dialog) : dialog_(webkit_script_dialog_ref(dialog)) {}
  ~PendingDialog() {
    close();
    webkit_script_dialog_unref(dialog_);
  }
  PendingDialog(const PendingDialog&) = delete;
  PendingDialog& operator=(const PendingDialog&) = delete;

  WebKitScriptDialog* dialog() const { return dialog_; }
  // Closed from the main loop: closing while the engine is still emitting
  // the dialog signal releases the dialog twice.
  void close() {
    // The flag is set when closing is scheduled, not when it happens, so a second call in between,
    // such as the one from the destructor, queues nothing. The idle source takes its own reference
    // because this object may be gone before the main loop reaches it; the destroy notify gives
    // that reference back.
    if (closed_) return;
    closed_ = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer dialog) -> gboolean {
          webkit_script_dialog_close(static_cast<WebKitScriptDialog*>(dialog));
          return G_SOURCE_REMOVE;
        },
        webkit_script_dialog_ref(dialog_),
        [](gpointer dialog) {
          webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(dialog));
        });
  }
  // Answer callbacks check this before they write a result, so a late second answer cannot change
  // a dialog that is already due to close.
  bool closed() const { return closed_; }

 private:
  WebKitScriptDialog* dialog_;
  bool closed_ = false;
};

// Holds a file chooser request until the delegate answers. The callback shares ownership, so if
// the last copy is destroyed unanswered, the destructor cancels the request and the page is not
// left waiting.
class PendingFileChooser {
 public:
  explicit PendingFileChooser(WebKitFileChooserRequest* request)
      : request_(GRef<WebKitFileChooserRequest>::retain(request)) {}
  ~PendingFileChooser() {
    if (!answered_) webkit_file_chooser_request_cancel(request_.get());
  }
  PendingFileChooser(const PendingFileChooser&) = delete;
  PendingFileChooser& operator=(const PendingFileChooser&) = delete;

  void answer(const std::optional<std::vector<std::string>>& files) {
    if (answered_) return;
    answered_ = true;
    // No list and an empty list mean the same thing: the user chose nothing.
    if (!files || files->empty()) {
      webkit_file_chooser_request_cancel(request_.get());
      return;
    }
    std::vector<std::string> paths;
    for (const auto& file : *files) {
      if (g_str_has_prefix(file.c_str(), "file:")) {
        GChars path(g_filename_from_uri(file.c_str(), nullptr, nullptr));
        if (path) paths.emplace_back(path.get());
      } else {
        paths.push_back(file);
      }
    }
    // The pointers refer into the strings of paths, so this list is built after paths is complete:
    // a later push_back could move the strings and leave the pointers dangling. The engine expects
    // the array to end with a null pointer.
    std::vector<const char*> list;
    for (const auto& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    if (paths.empty()) {
      webkit_file_chooser_request_cancel(request_.get());
    } else {
      webkit_file_chooser_request_select_files(request_.get(), list.data());
    }
  }

 private:
  GRef<WebKitFileChooserRequest> request_;
  bool answered_ = false;
};

// Holds a permission request until the delegate decides. Destroying it unanswered denies, so a
// lost callback never turns into a grant.
class PendingPermission {
 public:
  explicit PendingPermission(WebKitPermissionRequest* request)
      : request_(GRef<WebKitPermissionRequest>::retain(request)) {}
  ~PendingPermission() {
    if (!answered_) webkit_permission_request_deny(request_.get());
  }
  PendingPermission(const PendingPermission&) = delete;
  PendingPermission& operator=(const PendingPermission&) = delete;

  void answer(platform::PermissionDecision decision) {
    if (answered_) return;
    answered_ = true;
    // No question of the engine's own is ever shown: "prompt" counts as deny.
    if (decision == platform::PermissionDecision::grant) {
      webkit_permission_request_allow(request_.get());
    } else {
      webkit_permission_request_deny(request_.get());
    }
  }

 private:
  GRef<WebKitPermissionRequest> request_;
  bool answered_ = false;
};

// Replies to a page message exactly once; a reply the handler never gives
// resolves the page's promise with null.
class PendingReply {
 public:
  // The context is kept because the reply value has to be created in it, possibly long after the
  // message signal has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GRef<JSCContext>::retain(context)) {}
  ~PendingReply() {
    // Does nothing if a reply was already given. It must run before the unref, since answering
    // uses reply_.
    answer(std::nullopt, std::nullopt);
    webkit_script_message_reply_unref(reply_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::optional<JsValue>& value, const std::optional<std::string>& error) {
    if (answered_) return;
    answered_ = true;
    // An error takes precedence over a value: the page's promise is rejected with the message and
    // the value is ignored.
    if (error) {
      webkit_script_message_reply_return_error_message(reply_, error->c_str());
      return;
    }
    // The relay hands the JSON text on to the page, which reads it back.
    GRef<JSCValue> result = GRef<JSCValue>::adopt(
        value ? jsc_value_new_string(context_.get(), jsonFromJsValue(*value).c_str())
              : jsc_value_new_null(context_.get()));
    webkit_script_message_reply_return_value(reply_, result.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GRef<JSCContext> context_;
  bool answered_ = false;
};

}  // namespace

// Answers a held policy decision exactly once; an answer the delegate never
// gives counts as "cancel", so a lost completion cannot let a load through.
class GtkWebPolicyAnswer {
 public:
  explicit GtkWebPolicyAnswer(WebKitPolicyDecision* decision)
      : decision_(GRef<WebKitPolicyDecision>::retain(decision)) {}
  ~GtkWebPolicyAnswer() {
    if (!answered_) webkit_policy_decision_ignore(decision_.get());
  }
  GtkWebPolicyAnswer(const GtkWebPolicyAnswer&) = delete;
  GtkWebPolicyAnswer& operator=(const GtkWebPolicyAnswer&) = delete;

  WebKitPolicyDecision* decision() const { return decision_.get(); }
  bool answered() const { return answered_; }
  void use() { finish(&webkit_policy_decision_use); }
  void ignore() { finish(&webkit_policy_decision_ignore); }
  void download() { finish(&webkit_policy_decision_download); }

 private:
  // Common path of use(), ignore() and download(). The first call wins and later ones are dropped,
  // so callers may answer twice without telling the engine two different things.
  void finish(void (*answer)(WebKitPolicyDecision*)) {
    if (answered_) return;
    answered_ = true;
    answer(decision_.get());
  }
  GRef<WebKitPolicyDecision> decision_;
  bool answered_ = false;
};

// User data of one reply-handler signal. The signal passes the value and the reply but not the
// handler's name, so the slot supplies it. It is allocated on its own so that its address stays
// valid when the owning Handler entry is moved into the map.
struct GtkWebView::HandlerSlot {
  GtkWebView* self;
  std::string name;
};

// attachOwner() needs weak_from_this(), which works only once a shared_ptr owns the object. That
// is why setup happens here in steps and not in the constructor.
std::shared_ptr<GtkWebView> GtkWebView::create(
    WebKitNetworkSession* session, const platform::WebViewConfiguration& configuration) {
  std::shared_ptr<GtkWebView> view(new GtkWebView());  // private constructor
  view->configure(session, configuration);
  view->attachOwner();
  return view;
}

// Finds the wrapper for a bare engine view. The result is null for a null view, for a view without
// an attached owner and for one whose wrapper is already being destroyed, so callers must check
// it.
std::shared_ptr<GtkWebView> GtkWebView::owning(WebKitWebView* view) {
  if (!view) return nullptr;
  auto* owner =
      static_cast<std::weak_ptr<GtkWebView>*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
  return owner ? owner->lock() : nullptr;
}

void GtkWebView::configure(WebKitNetworkSession* session,
                           const platform::WebViewConfiguration& configuration) {
  contentManager_ = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The session and the content manager are passed at construction because the engine accepts them
  // only then. A new widget has a floating reference, which g_object_ref_sink turns into the owned
  // one that adopt() takes over.
  GObject* object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                          "user-content-manager", contentManager_.get(), nullptr));
  view_ = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(object)));

  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  webkit_settings_set_media_playback_requires_user_gesture(
      settings, configuration.mediaPlaybackRequiresUserAction);
  webkit_settings_set_enable_fullscreen(settings, configuration.elementFullscreenEnabled);
  webkit_settings_set_javascript_can_open_windows_automatically(
      settings, configuration.javaScriptCanOpenWindowsAutomatically);
  // Calls in the workspace need camera, microphone and WebRTC.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
  if (!configuration.applicationNameForUserAgent.empty()) {
    // The name is added to the engine's own user agent, not put in its place: the default text, a
    // space, then the application name. Sites that look for the engine's tokens still find them.
    std::string agent = webkit_settings_get_user_agent(settings);
    agent += " " + configuration.applicationNameForUserAgent;
    webkit_settings_set_user_agent(settings, agent.c_str());
  }
  if (!configuration.suspendWhenInactive) {
    // WebKitGTK has no scheduling policy for hidden views; these two features
    // are what slows a hidden page down.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    // Features are matched by identifier, so an engine build without one of them simply has no
    // match and the loop changes nothing. The list is owned here and is released after the loop.
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      const char* id = webkit_feature_get_identifier(feature);
      if (g_str_equal(id, "HiddenPageDOMTimerThrottling") ||
          g_str_equal(id, "HiddenPageCSSAnimationSuspension")) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
    webkit_feature_list_unref(features);
  }

  // Registering in the separate script world keeps this handler out of the page's own scripts,
  // which run in the page world. The reporter script is injected into the same world by
  // installScripts() and can therefore post to it.
  webkit_user_content_manager_register_script_message_handler(
      contentManager_.get(), webscripts::reportHandlerName, webscripts::worldName);
  std::string reportSignal =
      std::string("script-message-received::") + webscripts::reportHandlerName;
  g_signal_connect(contentManager_.get(), reportSignal.c_str(), G_CALLBACK(onReportMessage), this);

  // These connections pass a raw this pointer and hold no reference to the wrapper. Since the
  // widget can outlive the wrapper, for instance while a parent still holds it, the destructor has
  // to disconnect them.
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(onCreate), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(onScriptDialog), this);
  g_signal_connect(view_.get(), "run-file-chooser", G_CALLBACK(onRunFileChooser), this);
  g_signal_connect(view_.get(), "permission-request", G_CALLBACK(onPermissionRequest), this);
  installScripts();
}

void GtkWebView::attachOwner() {
  // The stored pointer is weak so that the widget does not keep its own wrapper alive, which would
  // form a cycle with view_. The destroy notify deletes the weak_ptr when the key is cleared or
  // the widget goes away.
  g_object_set_data_full(G_OBJECT(view_.get()), kOwnerKey,
                         std::make_unique<std::weak_ptr<GtkWebView>>(weak_from_this()).release(),
                         [](gpointer data) {
                           std::unique_ptr<std::weak_ptr<GtkWebView>> owner(
                               static_cast<std::weak_ptr<GtkWebView>*>(data));
                         });
}

GtkWebView::~GtkWebView() {
  if (contentManager_) {
    // Disconnecting by data catches the report signal, whose data is this. The reply handlers were
    // connected with their slot as data, so the loop has to disconnect each by its signal id
    // before the slots are freed along with handlers_.
    g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
    for (const auto& [name, handler] : handlers_) {
      g_signal_handler_disconnect(contentManager_.get(), handler.signal);
      webkit_user_content_manager_unregister_script_message_handler(
          contentManager_.get(), name.c_str(), webscripts::worldName);
    }
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), webscripts::reportHandlerName, webscripts::worldName);
  }
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    // Clearing the key runs the destroy notify, which frees the weak_ptr. From then on owning()
    // finds nothing for a widget that lives on.
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, nullptr);
  }
}

// The delegate is not kept alive by the view; every use locks it first. When it is gone,
// navigations and responses are allowed, dialogs and file choosers are closed or cancelled, and
// camera and microphone requests are denied.
void GtkWebView::setDelegate(std::weak_ptr<platform::WebViewDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void GtkWebView::addScriptMessageHandlerWithReply(const std::string& name,
                                                  platform::ScriptMessageHandler handler) {
  // The report handler's name is reserved, as taking it would collide with the registration made
  // in configure().
  if (name.empty() || name == webscripts::reportHandlerName) return;
  if (auto it = handlers_.find(name); it != handlers_.end()) {
    // For a known name only the callable is swapped. The registration, the signal and the injected
    // scripts depend on the name alone, so they stay as they are.
    it->second.handler = std::move(handler);
    return;
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          contentManager_.get(), name.c_str(), webscripts::worldName)) {
    return;
  }
  Handler entry;
  entry.handler = std::move(handler);
  // The slot must exist before the signal is connected, because its address is the callback's
  // data.
  entry.slot = std::make_unique<HandlerSlot>(HandlerSlot{this, name});
  std::string signal = "script-message-with-reply-received::" + name;
  entry.signal = g_signal_connect(contentManager_.get(), signal.c_str(),
                                  G_CALLBACK(onScriptMessageWithReply), entry.slot.get());
  handlers_.emplace(name, std::move(entry));
  installScripts();
}

void GtkWebView::removeAllScriptMessageHandlers() {
  for (const auto& [name, handler] : handlers_) {
    // Each signal is disconnected before handlers_.clear(), which frees the slots the signals
    // point to. In the other order a callback could read a freed slot.
    g_signal_handler_disconnect(contentManager_.get(), handler.signal);
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), name.c_str(), webscripts::worldName);
  }
  handlers_.clear();
  installScripts();
}

// User scripts are injected at document start, so a script added here takes effect with the next
// document and does not run in the page already shown. To run something at once, use
// evaluateJavaScript().
void GtkWebView::addUserScript(const std::string& source, bool mainFrameOnly) {
  userScripts_.push_back({source, mainFrameOnly});
  installScripts();
}

void GtkWebView::removeAllUserScripts() {
  userScripts_.clear();
  installScripts();
}

// Rebuilds the whole script set from handlers_ and userScripts_ instead of adding to it. This
// keeps the injection order the same however the calls were interleaved, and prevents a script
// from being installed twice.
void GtkWebView::installScripts() {
  WebKitUserContentManager* manager = contentManager_.get();
  webkit_user_content_manager_remove_all_scripts(manager);
  auto add = [manager](const std::string& source, WebKitUserContentInjectedFrames frames,
                       const char* world) {
    // A null world means the page's own world, where page code and the script share globals. A
    // named world sees the same document but has its own globals.
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager took its own reference in the call above, so the one from creation is released
    // here.
    webkit_user_script_unref(script);
  };
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers_) names.push_back(name);

  add(webscripts::captureSignal(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  add(webscripts::reporter(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, webscripts::worldName);
  // With no handlers registered neither script is injected, so the page finds no message handlers
  // at all. Both go to the top frame alone, which is why onScriptMessage() can treat the sender as
  // the main frame.
  if (!names.empty()) {
    add(webscripts::relay(names), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, webscripts::worldName);
    add(webscripts::pageStandIn(names), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }
  // The app's scripts run in the page world, after the stand-in, so that they
  // find the message handlers in place.
  for (const auto& script : userScripts_) {
    add(script.source,
        script.mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                             : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        nullptr);
  }
}

// Tells the tracker that the app itself is starting this load, so that decideNavigation() can
// recognise it as a main-frame navigation. It must come before the engine call that triggers the
// policy signal.
void GtkWebView::expectOwnLoad(const std::string& url) {
  auto now = Clock::now();
  tracker_.expectOwnLoad(url, now);
  // The engine reports the address in its normalised form.
  WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
  // An address given without a slash after the host comes back with one, for example. Both
  // spellings are noted, with the same time stamp, because the policy signal will carry the
  // normalised one.
  std::string normalised = webkit_uri_request_get_uri(request);
  g_object_unref(request);
  if (normalised != url) tracker_.expectOwnLoad(normalised, now);
}

void GtkWebView::load(const platform::URLRequest& request) {
  // WebKitGTK has no per-request timeout; the network session's own applies.
  expectOwnLoad(request.url);
  webkit_web_view_load_uri(view_.get(), request.url.c_str());
}

void GtkWebView::reload() {
  // A view that has loaded nothing has no address, so there is nothing to expect.
  if (auto current = url()) expectOwnLoad(*current);
  webkit_web_view_reload(view_.get());
}

void GtkWebView::stopLoading() {
  webkit_web_view_stop_loading(view_.get());
}

void GtkWebView::loadHTMLString(const std::string& html) {
  // With a null base address the engine loads the string as about:blank, and that is the address
  // decideNavigation() will see.
  expectOwnLoad("about:blank");
  webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
}

std::optional<std::string> GtkWebView::url() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  // The engine gives null or an empty string before the first load; both become nullopt so that
  // callers have a single case to test.
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

void GtkWebView::evaluateJavaScript(const std::string& script) {
  // Length -1 means the text ends at its null byte, and the null world runs it in the page's own
  // world. No callback is passed, so the result and any script error are discarded.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

platform::FrameInfo GtkWebView::topFrameInfo() const {
  // WebKitGTK does not say which frame opened a dialog or a file chooser.
  return platform::FrameInfo{true, url()};
}

// ---------------------------------------------------------------------------
// Navigation

gboolean GtkWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  // Returning TRUE tells the engine that the decision will be answered here, possibly later; the
  // GtkWebPolicyAnswer made in each branch keeps it alive until then. FALSE leaves an unknown type
  // to the engine's default.
  auto* self = static_cast<GtkWebView*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      self->decideNavigation(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      self->decideNewWindow(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      self->decideResponse(decision);
      return TRUE;
  }
  return FALSE;
}

// Works out which frame is navigating, then asks the delegate now or leaves it to the response.
// Example: a reported link click in a subframe gives mainFrame = false and is asked here. A
// script-driven https navigation has no match, is let through, and decideResponse() asks about it
// once the engine names the frame.
void GtkWebView::decideNavigation(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  platform::NavigationAction navigation;
  if (uri && *uri) navigation.url = uri;
  // Called before any decision, so the observer also sees addresses that are later cancelled or
  // that are let through to the response stage.
  if (navigationObserver_ && navigation.url) navigationObserver_(*navigation.url);

  auto now = Clock::now();
  std::optional<bool> mainFrame;
  if (navigation.url) {
    auto kind = webkit_navigation_action_get_navigation_type(action);
    // Own loads are checked first because they are certain: the app can start loads in the top
    // frame only. Reports are the second choice, consulted just for link clicks and form
    // submissions; other kinds, such as reloads or history moves, leave mainFrame unset.
    if (tracker_.takeOwnLoad(*navigation.url, now)) {
      mainFrame = true;
    } else if (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
               kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED) {
      if (auto guess = tracker_.takeNavigation(
              *navigation.url, kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, now)) {
        mainFrame = guess->mainFrame;
        navigation.shouldPerformDownload = guess->download;
      }
    }
  }
  if (!mainFrame && navigation.url && isHttp(*navigation.url)) {
    // The engine does not say which frame this is. An http(s) navigation
    // always ends in a response, which does say it: the question is asked
    // there, before anything of the response is shown.
    webkit_policy_decision_use(decision);
    return;
  }
  // Addresses without a response (about:, data:, mailto: ...) are decided
  // here; with no report the top frame is the stricter assumption.
  navigation.targetIsMainFrame = mainFrame.value_or(true);
  // The answer object is shared between this callback and the one given to the delegate. When the
  // last copy goes without an answer, its destructor ignores the decision.
  auto pending = std::make_shared<GtkWebPolicyAnswer>(decision);
  askNavigation(pending, navigation, [pending] { pending->use(); });
}

void GtkWebView::decideNewWindow(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  platform::NavigationAction navigation;
  if (uri && *uri) navigation.url = uri;
  navigation.targetIsMainFrame = std::nullopt;  // a new window has no target frame yet
  if (navigation.url) {
    auto kind = webkit_navigation_action_get_navigation_type(action);
    // Only the download flag is taken from the report. The reported frame is left aside, since
    // targetIsMainFrame stays empty for a new window.
    if (auto guess = tracker_.takeNavigation(
            *navigation.url, kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, Clock::now())) {
      navigation.shouldPerformDownload = guess->download;
    }
  }
  auto pending = std::make_shared<GtkWebPolicyAnswer>(decision);
  // Allowed, the engine goes on to the "create" signal.
  askNavigation(pending, navigation, [pending] { pending->use(); });
}

// Puts a navigation to the delegate and maps its answer onto the held decision. What "allow" means
// is up to the caller: decideNavigation() and decideNewWindow() use the decision, while
// decideResponse() goes on to ask about the response itself.
void GtkWebView::askNavigation(std::shared_ptr<GtkWebPolicyAnswer> pending,
                               platform::NavigationAction navigation,
                               std::function<void()> onAllow) {
  auto delegate = delegate_.lock();
  // Without a delegate there is nobody to object, so the navigation counts as allowed.
  if (!delegate) {
    onAllow();
    return;
  }
  // The delegate may answer after the view is gone. The weak pointer then skips the tracker note,
  // while pending still lets the decision be answered.
  std::weak_ptr<GtkWebView> weak = weak_from_this();
  auto url = navigation.url;
  auto mainFrame = navigation.targetIsMainFrame;
  delegate->decidePolicyForNavigationAction(
      navigation, [weak, pending, url, mainFrame,
                   onAllow = std::move(onAllow)](platform::NavigationActionPolicy policy) {
        if (pending->answered()) return;
        switch (policy) {
          case platform::NavigationActionPolicy::allow:
            // Noted before onAllow() lets the engine continue, so that the response which follows
            // finds the entry. A new window has no mainFrame value and is not noted.
            if (auto self = weak.lock(); self && url && mainFrame) {
              self->tracker_.noteAllowed(*url, *mainFrame, Clock::now());
            }
            onAllow();
            break;
          case platform::NavigationActionPolicy::download:
            pending->download();
            break;
          case platform::NavigationActionPolicy::cancel:
            pending->ignore();
            break;
        }
      });
}

// Second stage of a navigation. If the same address was already allowed for the same kind of
// frame, only the response is asked about. Otherwise the delegate gets two questions in turn:
// first the navigation with its true frame, then, if that is allowed, the response.
void GtkWebView::decideResponse(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(response);
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  auto pending = std::make_shared<GtkWebPolicyAnswer>(decision);
  // The frame kind is part of the match: an address allowed for a subframe does not cover the same
  // address arriving as the main page.
  if (uri && tracker_.takeAllowed(uri, mainFrame, Clock::now())) {
    askResponse(pending);
    return;
  }
  // The navigation was let through before its frame was known, or was
  // allowed for another kind of frame: ask about it now that the frame is
  // known, before the response is shown.
  platform::NavigationAction navigation;
  if (uri && *uri) navigation.url = uri;
  navigation.targetIsMainFrame = mainFrame;
  std::weak_ptr<GtkWebView> weak = weak_from_this();
  askNavigation(pending, navigation, [weak, pending] {
    // By the time the delegate allows the navigation the view may be gone. Nobody is left to ask
    // about the response then, so it is dropped.
    if (auto self = weak.lock()) {
      self->askResponse(pending);
    } else {
      pending->ignore();
    }
  });
}

void GtkWebView::askResponse(std::shared_ptr<GtkWebPolicyAnswer> pending) {
  auto* decision = WEBKIT_RESPONSE_POLICY_DECISION(pending->decision());
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  platform::NavigationResponse answer;
  answer.canShowMIMEType = webkit_response_policy_decision_is_mime_type_supported(decision);
  const char* uri = webkit_uri_response_get_uri(response);
  if (uri && *uri) answer.url = uri;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  // Both conditions are needed: headers alone do not make a response HTTP, so the address must be
  // http or https as well.
  answer.isHTTP = headers != nullptr && uri && isHttp(uri);
  if (headers) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    // Header names ignore case, so they are stored in lower case, and repeated fields are joined
    // in order. "Vary: A" followed by "vary: B" ends up as one entry "vary" with the value "A, B".
    // Lookups must therefore use lower-case names.
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      std::string key = name;
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      auto [it, inserted] = answer.headers.emplace(key, value);
      if (!inserted) it->second += std::string(", ") + value;
    }
  }
  auto delegate = delegate_.lock();
  if (!delegate) {
    pending->use();
    return;
  }
  delegate->decidePolicyForNavigationResponse(answer,
                                              [pending](platform::NavigationResponsePolicy policy) {
                                                // No check for an earlier answer is needed: each
                                                // branch goes through finish(), which ignores
                                                // repeats.
                                                switch (policy) {
                                                  case platform::NavigationResponsePolicy::allow:
                                                    pending->use();
                                                    break;
                                                  case platform::NavigationResponsePolicy::download:
                                                    pending->download();
                                                    break;
                                                  case platform::NavigationResponsePolicy::cancel:
                                                    pending->ignore();
                                                    break;
                                                }
                                              });
}

GtkWidget* GtkWebView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // Reached after decideNewWindow() has allowed the request. The address is copied out now because
  // the action belongs to the engine and the delegate is told later.
  auto* self = static_cast<GtkWebView*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  platform::NavigationAction navigation;
  if (uri && *uri) navigation.url = uri;
  // Told after the signal has returned: the delegate may load into this view.
  struct Call {
    std::weak_ptr<GtkWebView> view;
    platform::NavigationAction navigation;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer callData) -> gboolean {
        auto* call = static_cast<Call*>(callData);
        // Both the view and its delegate are looked up again when the idle callback runs, since
        // either may have gone in the meantime. The Call is freed by the destroy notify, also when
        // the source is removed without having run.
        if (auto view = call->view.lock()) {
          if (auto delegate = view->delegate_.lock()) delegate->createWebView(call->navigation);
        }
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Call>(Call{self->weak_from_this(), navigation}).release(),
      [](gpointer callData) { std::unique_ptr<Call> call(static_cast<Call*>(callData)); });
  return nullptr;  // never a second web view
}

void GtkWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A committed load replaces the document, so reports still waiting came from the page before it
  // and must not be matched against navigations of the new one.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkWebView*>(data)->tracker_.forgetReports();
}

void GtkWebView::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // Only passes the news on. Nothing is reloaded here, so recovery is left to the delegate.
  if (auto delegate = self->delegate_.lock()) delegate->webContentProcessDidTerminate();
}

// ---------------------------------------------------------------------------
// Panels and permissions

gboolean GtkWebView::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // Created before the delegate is looked up: if there is none, the last reference goes at the end
  // of this function and the destructor closes the dialog. The page's script is blocked until that
  // happens.
  auto pending = std::make_shared<PendingDialog>(dialog);
  auto delegate = self->delegate_.lock();
  std::string message = webkit_script_dialog_get_message(dialog);
  auto frame = self->topFrameInfo();
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      if (delegate) delegate->runJavaScriptAlert(message, frame, [pending] { pending->close(); });
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      // Set in advance, so that a callback dropped without an answer closes the dialog as "not
      // confirmed".
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      if (delegate) {
        delegate->runJavaScriptConfirm(message, frame, [pending](bool confirmed) {
          // After the first answer the dialog is already scheduled to close, so its result must
          // not be changed any more.
          if (pending->closed()) return;
          webkit_script_dialog_confirm_set_confirmed(pending->dialog(), confirmed);
          pending->close();
        });
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      // The engine may give no default text; the delegate then receives an empty string.
      const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
      if (delegate) {
        delegate->runJavaScriptTextInput(message, std::string(defaultText ? defaultText : ""),
                                         frame, [pending](std::optional<std::string> text) {
                                           if (pending->closed()) return;
                                           if (text)
                                             webkit_script_dialog_prompt_set_text(pending->dialog(),
                                                                                  text->c_str());
                                           pending->close();
                                         });
      }
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // The app asks nothing before a page is left.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      pending->close();
      break;
  }
  // TRUE keeps the engine from showing a dialog of its own in place of the delegate's.
  return TRUE;
}

gboolean GtkWebView::onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                      gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  // If there is no delegate, this is destroyed on return and cancels the request, so the page sees
  // an empty choice.
  auto pending = std::make_shared<PendingFileChooser>(request);
  if (auto delegate = self->delegate_.lock()) {
    platform::OpenPanelParameters parameters;
    parameters.allowsMultipleSelection = webkit_file_chooser_request_get_select_multiple(request);
    // WebKitGTK does not tell a folder upload field apart.
    parameters.allowsDirectories = false;
    delegate->runOpenPanel(
        parameters, self->topFrameInfo(),
        [pending](std::optional<std::vector<std::string>> files) { pending->answer(files); });
  }
  // TRUE claims the request for the app; otherwise the engine would open its own file chooser.
  return TRUE;
}

gboolean GtkWebView::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                         gpointer data) {
  auto* self = static_cast<GtkWebView*>(data);
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    // The page's notifications go through the app's page script instead.
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // the engine denies

  auto pending = std::make_shared<PendingPermission>(request);
  GtkWebFrameTracker::CaptureRequester requester;
  // The engine does not say which frame wants the camera or microphone, so the answer comes from
  // the reports of the capture script. requester is used only when the match is "found".
  auto match = self->tracker_.takeCapture(Clock::now(), requester);
  auto delegate = self->delegate_.lock();
  // Without a report the asking frame is unknown, and with reports that
  // disagree it is unclear: neither is granted.
  if (match != GtkWebFrameTracker::CaptureMatch::found || !delegate) {
    // Answered at once and not left to the destructor, so that the refusal is explicit.
    pending->answer(platform::PermissionDecision::deny);
    return TRUE;
  }
  platform::FrameInfo frame{requester.mainFrame, requester.url};
  // The delegate judges the origin the report named, not the address of the view, because an
  // embedded frame can ask on behalf of another origin.
  delegate->requestMediaCapturePermission(
      originFromText(requester.origin), frame,
      [pending](platform::PermissionDecision decision) { pending->answer(decision); });
  return TRUE;
}

// ---------------------------------------------------------------------------
// Page messages

gboolean GtkWebView::onScriptMessageWithReply(WebKitUserContentManager*, JSCValue* value,
                                              WebKitScriptMessageReply* reply, gpointer data) {
  auto* slot = static_cast<HandlerSlot*>(data);
  slot->self->onScriptMessage(slot->name, value, reply);
  return TRUE;
}

void GtkWebView::onScriptMessage(const std::string& name, JSCValue* value,
                                 WebKitScriptMessageReply* reply) {
  // Made before any check, so each early return below still resolves the page's promise, with
  // null.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  auto it = handlers_.find(name);
  // Only the top frame's relay can post here; it states its own address.
  auto url = stringProperty(value, "url");
  // A name can be missing from the map if its handler was removed while the message was on its
  // way. A message without an address did not come in the relay's form.
  if (it == handlers_.end() || !url) return;

  platform::ScriptMessage message;
  message.name = name;
  // The relay sends the body as JSON text inside a string property. If that property is absent,
  // the body keeps its default value.
  if (auto body = stringProperty(value, "body")) message.body = jsValueFromJson(*body);
  // An empty address from the relay is replaced by the view's own current address.
  message.frame = platform::FrameInfo{true, url->empty() ? this->url() : url};
  auto handler = it->second.handler;  // the handler may remove itself
  handler(message, [pending](std::optional<JsValue> result, std::optional<std::string> error) {
    pending->answer(result, error);
  });
}

void GtkWebView::onReportMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  static_cast<GtkWebView*>(data)->onFrameReport(value);
}

// Sorts frame reports into the tracker, where the policy and permission signals look them up. A
// report with fields missing is dropped, so the later lookup finds nothing and takes the path for
// an unknown frame.
void GtkWebView::onFrameReport(JSCValue* value) {
  auto kind = stringProperty(value, "kind");
  if (!kind) return;
  auto now = Clock::now();
  if (*kind == "navigate") {
    auto url = stringProperty(value, "url");
    auto frame = stringProperty(value, "frame");
    if (!url || !frame || frame->empty()) return;  // a named target: frame unknown
    // Any non-empty frame value other than "main" counts as a subframe. A report with frame "main"
    // and form true, for example, is noted as a main-frame form submission that is not a download.
    tracker_.noteNavigation(*url, *frame == "main", boolProperty(value, "download"),
                            boolProperty(value, "form"), now);
  } else if (*kind == "capture") {
    auto origin = stringProperty(value, "origin");
    // The origin is what the permission is decided on, so a capture report without one is useless.
    // A missing address becomes an empty string, and a missing "main" flag means a subframe.
    if (!origin) return;
    tracker_.noteCapture(
        {*origin, stringProperty(value, "url").value_or(""), boolProperty(value, "main")}, now);
  }
}

}  // namespace holmvik::gtk
