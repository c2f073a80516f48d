#include "HolmvikMac/WebController.h"

#include <utility>

#include "HolmvikMac/Notifier.h"
#include "MacCore/Ascii.h"
#include "MacCore/LoadFailurePage.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Url.h"

namespace holmvik {
namespace {

using platform::NavigationActionPolicy;
using platform::NavigationResponsePolicy;

constexpr double workspaceTimeoutSeconds = 60;

// A file fetched over plain HTTP for a workspace served over HTTPS: anyone on
// the way could have changed it. Browsers block such downloads; so does the app.
bool insecureDownload(const std::string& origin, const std::optional<std::string>& url) {
  if (!url) return false;
  const auto from = Url::parse(origin);
  const auto to = Url::parse(*url);
  return from && to && from->scheme() == "https" && to->scheme() == "http";
}

platform::WebViewConfiguration configurationFor(const AppBuild& build, const Wording& wording) {
  platform::WebViewConfiguration configuration;
  configuration.applicationNameForUserAgent = build.userAgent();
  configuration.mediaPlaybackRequiresUserAction = false;
  configuration.elementFullscreenEnabled = true;
  configuration.javaScriptCanOpenWindowsAutomatically = true;
  // Calls and notifications keep working while the window is hidden.
  configuration.suspendWhenInactive = false;
  // Shown by the backend in the engine's place; this object still sees no
  // failed load and nothing is retried by itself.
  const Texts notices(wording);
  configuration.failurePages.offline = loadFailurePage(notices, LoadFailure::offline);
  configuration.failurePages.notAnswering = loadFailurePage(notices, LoadFailure::notAnswering);
  configuration.failurePages.certificate = loadFailurePage(notices, LoadFailure::certificate);
  return configuration;
}

}  // namespace

std::shared_ptr<WebController> WebController::make(platform::Platform& platform, Company company,
                                                   const Wording& wording, const AppBuild& build,
                                                   std::shared_ptr<Notifier> notifier,
                                                   std::function<void()> bringForward,
                                                   std::function<void()> wantsSignIn) {
  auto controller = std::make_shared<WebController>(platform, std::move(company), wording, build,
                                                    std::move(notifier), std::move(bringForward),
                                                    std::move(wantsSignIn));
  controller->attach();
  return controller;
}

WebController::WebController(platform::Platform& platform, Company company, const Wording& wording,
                             const AppBuild& build, std::shared_ptr<Notifier> notifier,
                             std::function<void()> bringForward, std::function<void()> wantsSignIn)
    : platform_(platform),
      wording_(wording),
      policy_(ServerAddress::company(company.host)),
      company_(std::move(company)),
      notifier_(std::move(notifier)),
      bringForward_(std::move(bringForward)),
      wantsSignIn_(std::move(wantsSignIn)),
      webView_(platform.makeWebView(configurationFor(build, wording_))),
      browserOpens_(platform.dispatcher()),
      panelStreak_(platform.dispatcher()) {}

void WebController::attach() {
  webView_->setDelegate(weak_from_this());
  // The web view holds this handler until all handlers are removed; it refers
  // back weakly so that a dropped controller is not kept alive by its page.
  webView_->addScriptMessageHandlerWithReply(
      std::string(NotificationBridge::handlerName),
      [weak = weak_from_this()](const platform::ScriptMessage& message,
                                platform::ScriptReply reply) {
        if (const auto self = weak.lock()) {
          self->receiveScriptMessage(message, std::move(reply));
        } else {
          reply(std::nullopt, std::nullopt);
        }
      });
}

void WebController::open(Load load, platform::Completion<void()> begun) {
  if (opened_ && load == Load::once) return;  // `begun` runs as it goes
  opened_ = true;
  startLoad(std::move(begun));
}

void WebController::unload() {
  webView_->stopLoading();
  // The policy lets the empty page through: it is a main-frame about:blank.
  webView_->loadHTMLString("");
}

void WebController::startLoad(platform::Completion<void()> begun) {
  auto install = [weak = weak_from_this(),
                  begun = std::move(begun)](NotificationBridge::Permission permission) mutable {
    const auto self = weak.lock();
    if (!self) return;
    // Exactly one page script, carrying the permission as it is now; the page
    // never starts without it.
    self->webView_->removeAllUserScripts();
    self->webView_->addUserScript(NotificationBridge::script(permission),
                                  platform::ScriptFrames::mainFrameOnly);
    self->loadOrigin();
    begun();
  };
  if (notifier_) {
    notifier_->permission(std::move(install));
  } else {
    platform_.dispatcher().post([install = std::move(install)]() mutable {
      install(NotificationBridge::Permission::notAsked);
    });
  }
}

void WebController::loadOrigin() {
  webView_->load(platform::URLRequest{policy_.origin(), workspaceTimeoutSeconds});
}

void WebController::reload() {
  if (!webView_->url()) {
    loadOrigin();
  } else {
    webView_->reload();
  }
}

void WebController::decidePolicyForNavigationAction(
    const platform::NavigationAction& action,
    platform::Completion<void(NavigationActionPolicy)> done) {
  platform_.dispatcher().post([weak = weak_from_this(), action, done = std::move(done)]() mutable {
    const auto self = weak.lock();
    if (!self) return done(NavigationActionPolicy::cancel);
    // A download attribute is honoured wherever the link points, over HTTPS.
    if (action.shouldPerformDownload) {
      if (!insecureDownload(self->policy_.origin(), action.url)) {
        return done(NavigationActionPolicy::download);
      }
      self->noticeUser(Text::downloadInsecure, *action.url);
      return done(NavigationActionPolicy::cancel);
    }
    if (!action.url) return done(NavigationActionPolicy::cancel);
    // No target frame is how new-window navigations arrive: read as the main frame.
    const auto frame =
        action.targetIsMainFrame.value_or(true) ? WebPolicy::Frame::main : WebPolicy::Frame::sub;
    switch (self->policy_.decide(*action.url, frame, WebPolicy::Opening::inPlace)) {
      case WebPolicy::Decision::allow:
        return done(NavigationActionPolicy::allow);
      case WebPolicy::Decision::openInBrowser:
        self->openOutside(*action.url, action.userGesture);
        return done(NavigationActionPolicy::cancel);
      case WebPolicy::Decision::signIn:
        if (self->wantsSignIn_) self->wantsSignIn_();
        return done(NavigationActionPolicy::cancel);
      case WebPolicy::Decision::ignore:
        return done(NavigationActionPolicy::cancel);
    }
    done(NavigationActionPolicy::cancel);
  });
}

void WebController::decidePolicyForNavigationResponse(
    const platform::NavigationResponse& response,
    platform::Completion<void(NavigationResponsePolicy)> done) {
  platform_.dispatcher().post(
      [weak = weak_from_this(), response, done = std::move(done)]() mutable {
        const auto self = weak.lock();
        if (!self) return done(NavigationResponsePolicy::cancel);
        bool download = !response.canShowMIMEType;
        if (response.isHTTP) {
          const auto it = response.headers.find("content-disposition");
          download = download || (it != response.headers.end() &&
                                  asciiStartsWithIgnoringCase(it->second, "attachment"));
        }
        if (!download) return done(NavigationResponsePolicy::allow);
        if (!insecureDownload(self->policy_.origin(), response.url)) {
          return done(NavigationResponsePolicy::download);
        }
        self->noticeUser(Text::downloadInsecure, *response.url);
        done(NavigationResponsePolicy::cancel);
      });
}

void WebController::webContentProcessDidTerminate() {
  webView_->reload();
}

void WebController::createWebView(const platform::NavigationAction& action) {
  // No second web view or window is ever made; the request is carried out
  // here, once the engine is back from asking.
  if (!action.url) return;
  platform_.dispatcher().post(
      [weak = weak_from_this(), url = *action.url, gesture = action.userGesture] {
        if (const auto self = weak.lock()) self->carryOutNewWindow(url, gesture);
      });
}

void WebController::carryOutNewWindow(const std::string& url, platform::UserGesture gesture) {
  switch (policy_.decide(url, WebPolicy::Frame::main, WebPolicy::Opening::newWindow)) {
    case WebPolicy::Decision::allow:
      webView_->load(platform::URLRequest{url});
      break;
    case WebPolicy::Decision::openInBrowser:
      openOutside(url, gesture);
      break;
    case WebPolicy::Decision::signIn:
      if (wantsSignIn_) wantsSignIn_();
      break;
    case WebPolicy::Decision::ignore:
      break;
  }
}

}  // namespace holmvik

namespace holmvik {

void WebController::openInBrowser() {
  const auto current = webView_->url();
  openOutside(current && policy_.isOwn(*current) ? *current : policy_.origin(),
              platform::UserGesture::present);
}

void WebController::openOutside(const std::string& url, platform::UserGesture gesture) {
  // The user's own clicks always reach the default application. Opens the
  // page starts by itself are limited; beyond the limit the address is
  // dropped and the page stays as it is.
  if (gesture == platform::UserGesture::absent && !browserOpens_.take()) return;
  // A lost answer tells the user nothing: no notice on a guess.
  constexpr bool openedIfDropped = true;
  platform_.workspace().openURL(url, platform::Completion<void(bool)>(
                                         [weak = weak_from_this(), url](bool opened) {
                                           if (opened) return;
                                           if (const auto self = weak.lock()) {
                                             self->tellUser(Text::noApplicationForLink, url);
                                           }
                                         },
                                         openedIfDropped));
}

}  // namespace holmvik
