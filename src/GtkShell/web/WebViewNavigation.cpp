// The web view's policy decisions: navigations, new windows and responses,
// each held until the delegate answers.

#include <libsoup/soup.h>

#include <utility>

#include "MacCore/Ascii.h"
#include "support/MemoryTrim.h"
#include "web/PeerConnections.h"
#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

using Clock = shell::WebFrameTracker::Clock;

bool isHttp(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

std::optional<std::string> requestURL(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !*uri) return std::nullopt;
  return std::string(uri);
}

platform::UserGesture gestureOf(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? platform::UserGesture::present
                                                          : platform::UserGesture::absent;
}

WebKitNavigationAction* actionOf(WebKitPolicyDecision* decision) {
  return webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

}  // namespace

WebView::PolicyAnswer WebView::answerFor(WebKitPolicyDecision* decision) {
  // A decision nobody answers lets nothing through.
  constexpr auto ifDropped = Verdict::ignore;
  return PolicyAnswer(
      [decision = retain(decision)](Verdict verdict) {
        switch (verdict) {
          case Verdict::use:
            webkit_policy_decision_use(decision.get());
            break;
          case Verdict::download:
            webkit_policy_decision_download(decision.get());
            break;
          case Verdict::ignore:
            webkit_policy_decision_ignore(decision.get());
            break;
        }
      },
      ifDropped);
}

gboolean WebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      decideNavigation(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      decideNewWindow(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      decideResponse(decision);
      return TRUE;
  }
  return FALSE;
}

void WebView::decideNavigation(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = actionOf(decision);
  platform::NavigationAction navigation;
  navigation.url = requestURL(webkit_navigation_action_get_request(action));
  navigation.userGesture = gestureOf(action);
  if (navigationObserver_ && navigation.url) navigationObserver_(*navigation.url);

  auto now = Clock::now();
  std::optional<bool> mainFrame;
  if (navigation.url) {
    auto kind = webkit_navigation_action_get_navigation_type(action);
    if (tracker_.takeOwnLoad(*navigation.url, now)) {
      mainFrame = true;
    } else if (auto guess = tracker_.takeNavigation(
                   *navigation.url, kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, now)) {
      // A click, a submission, or a script navigation of the top frame.
      mainFrame = guess->mainFrame;
      navigation.shouldPerformDownload = guess->download;
      if (guess->download) {
        // The page's next navigation would supersede this one while it waits
        // for its answer, so the link's download never waits as a navigation.
        webkit_policy_decision_ignore(decision);
        navigation.targetIsMainFrame = mainFrame;
        downloadLink(std::move(navigation), std::move(guess->downloadName));
        return;
      }
    }
  }
  if (!mainFrame && navigation.url && isHttp(*navigation.url)) {
    // The engine does not say which frame this is (a script navigation of a
    // subframe, a redirect, a navigation a foreign frame started). An http(s)
    // navigation always ends in a response, which does say it: the question is
    // asked there, before anything of the response is shown.
    webkit_policy_decision_use(decision);
    return;
  }
  // Addresses without a response (about:, data:, mailto: ...) are decided
  // here; with no report the top frame is the stricter assumption.
  navigation.targetIsMainFrame = mainFrame.value_or(true);
  askNavigation(answerFor(decision), navigation, [](PolicyAnswer answer) { answer(Verdict::use); });
}

void WebView::decideNewWindow(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = actionOf(decision);
  platform::NavigationAction navigation;
  navigation.url = requestURL(webkit_navigation_action_get_request(action));
  navigation.targetIsMainFrame = std::nullopt;  // a new window has no target frame yet
  navigation.userGesture = gestureOf(action);
  if (navigation.url) {
    auto kind = webkit_navigation_action_get_navigation_type(action);
    if (auto guess = tracker_.takeNavigation(
            *navigation.url, kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, Clock::now())) {
      navigation.shouldPerformDownload = guess->download;
    }
  }
  // Allowed, the engine goes on to the "create" signal.
  askNavigation(answerFor(decision), navigation, [](PolicyAnswer answer) { answer(Verdict::use); });
}

void WebView::askNavigation(PolicyAnswer answer, const platform::NavigationAction& navigation,
                            platform::UniqueFunction<void(PolicyAnswer)> onAllow) {
  auto delegate = delegate_.lock();
  if (!delegate) {
    onAllow(std::move(answer));
    return;
  }
  std::weak_ptr<WebView> weak = weak_from_this();
  auto url = navigation.url;
  auto mainFrame = navigation.targetIsMainFrame;
  delegate->decidePolicyForNavigationAction(
      navigation,
      platform::Completion<void(platform::NavigationActionPolicy)>(
          [weak, answer = std::move(answer), url, mainFrame,
           onAllow = std::move(onAllow)](platform::NavigationActionPolicy policy) mutable {
            switch (policy) {
              case platform::NavigationActionPolicy::allow:
                if (auto self = weak.lock(); self && url && mainFrame) {
                  self->tracker_.noteAllowed(*url, *mainFrame, Clock::now());
                }
                onAllow(std::move(answer));
                break;
              case platform::NavigationActionPolicy::download:
                answer(Verdict::download);
                break;
              case platform::NavigationActionPolicy::cancel:
                answer(Verdict::ignore);
                break;
            }
          },
          platform::NavigationActionPolicy::cancel));
}

void WebView::decideResponse(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(response);
  auto url = requestURL(webkit_response_policy_decision_get_request(response));
  if (url && tracker_.takeAllowed(*url, mainFrame, Clock::now())) {
    askResponse(retain(decision), answerFor(decision));
    return;
  }
  // The navigation was let through before its frame was known, or was
  // allowed for another kind of frame: ask about it now that the frame is
  // known, before the response is shown.
  platform::NavigationAction navigation;
  navigation.url = url;
  navigation.targetIsMainFrame = mainFrame;
  askNavigation(answerFor(decision), navigation,
                [weak = weak_from_this(), held = retain(decision)](PolicyAnswer answer) mutable {
                  // A view that is gone drops the answer: the response is ignored.
                  if (auto self = weak.lock()) self->askResponse(held, std::move(answer));
                });
}

void WebView::askResponse(const GRef<WebKitPolicyDecision>& held, PolicyAnswer answer) {
  auto* decision = WEBKIT_RESPONSE_POLICY_DECISION(held.get());
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  platform::NavigationResponse asked;
  asked.canShowMIMEType = webkit_response_policy_decision_is_mime_type_supported(decision);
  const char* uri = webkit_uri_response_get_uri(response);
  if (uri && *uri) asked.url = uri;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  asked.isHTTP = headers != nullptr && uri && isHttp(uri);
  if (headers) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      auto [it, inserted] = asked.headers.emplace(asciiLowercase(name), value);
      if (!inserted) it->second += std::string(", ") + value;
    }
  }
  auto delegate = delegate_.lock();
  if (!delegate) {
    answer(Verdict::use);
    return;
  }
  delegate->decidePolicyForNavigationResponse(
      asked, platform::Completion<void(platform::NavigationResponsePolicy)>(
                 [answer = std::move(answer)](platform::NavigationResponsePolicy policy) mutable {
                   switch (policy) {
                     case platform::NavigationResponsePolicy::allow:
                       answer(Verdict::use);
                       break;
                     case platform::NavigationResponsePolicy::download:
                       answer(Verdict::download);
                       break;
                     case platform::NavigationResponsePolicy::cancel:
                       answer(Verdict::ignore);
                       break;
                   }
                 },
                 platform::NavigationResponsePolicy::cancel));
}

GtkWidget* WebView::onCreate(WebKitWebView*, WebKitNavigationAction* action) {
  platform::NavigationAction navigation;
  navigation.url = requestURL(webkit_navigation_action_get_request(action));
  navigation.userGesture = gestureOf(action);
  // Told after the signal has returned: the delegate may load into this view.
  dispatcher_.post([weak = weak_from_this(), navigation] {
    if (auto view = weak.lock()) {
      if (auto delegate = view->delegate_.lock()) delegate->createWebView(navigation);
    }
  });
  return nullptr;  // never a second web view
}

void WebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
  // A page that shows, or a load that ended (failed ones end too), has had its answer.
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) endAnswerWait();
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A navigation may have moved the page to another process.
    memoryWatch_->rediscover();
    tracker_.forgetReports();
    stuckAction_ = nullptr;
    committed();
    if (auto delegate = delegate_.lock()) delegate->mainFrameDidCommit();
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    trimMemorySoon();
    peerconnections::probe(view_.get());
  }
}

void WebView::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason) {
  // Ended by the app itself, which loads what comes next; a crash or the
  // engine's memory limit reloads the page.
  memoryWatch_->rediscover();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (auto delegate = delegate_.lock()) delegate->webContentProcessDidTerminate();
}

}  // namespace holmvik::gtk
