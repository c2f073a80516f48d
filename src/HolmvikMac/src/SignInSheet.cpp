#include "HolmvikMac/SignInSheet.h"

#include <atomic>
#include <utility>

#include "HolmvikMac/SystemProxyTransport.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/PKCE.h"

namespace holmvik {
namespace {

// Reasons the client gives itself; the service supplies all others.
constexpr const char* failed = "failed";
constexpr const char* offline = "offline";

}  // namespace

std::shared_ptr<SignInSheet> SignInSheet::make(platform::Platform& platform, std::string base,
                                               std::string installationID,
                                               std::optional<std::string> deviceName,
                                               AppBuild build,
                                               std::shared_ptr<platform::Window> anchor,
                                               std::shared_ptr<HttpTransport> transport) {
  return std::make_shared<SignInSheet>(platform, std::move(base), std::move(installationID),
                                       std::move(deviceName), std::move(build), std::move(anchor),
                                       std::move(transport));
}

SignInSheet::SignInSheet(platform::Platform& platform, std::string base, std::string installationID,
                         std::optional<std::string> deviceName, AppBuild build,
                         std::shared_ptr<platform::Window> anchor,
                         std::shared_ptr<HttpTransport> transport)
    : platform_(platform),
      base_(std::move(base)),
      installationID_(std::move(installationID)),
      deviceName_(std::move(deviceName)),
      build_(std::move(build)),
      anchor_(std::move(anchor)),
      transport_(std::move(transport)) {}

void SignInSheet::run(platform::UniqueFunction<void(Result)> done) {
  done_ = std::move(done);
  // Without a secure random source there is no safe attempt to make.
  const auto pkce = PKCE::make();
  if (!pkce) return finish(Refused{failed});

  const std::string startURL = DesktopSignIn::startURL(base_, *pkce, installationID_, deviceName_);
  session_ = platform_.makeWebAuthenticationSession(
      platform::WebAuthenticationRequest{startURL, DesktopSignIn::callbackScheme(), true}, anchor_);
  if (!session_) return finish(Refused{offline});
  // The wait stays up while the code is redeemed, so that a redeem that
  // stalls can be cancelled there.
  session_->waitAfterCallback([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->cancelRedeem();
  });
  // The session belongs to this sheet, so its completion refers back weakly.
  // A session that ends without an answer (as one that cannot start drops its
  // completion) reads like one that cannot start: offline.
  const bool started =
      session_->start(platform::Completion<void(platform::WebAuthenticationResult)>(
          [weak = weak_from_this(),
           verifier = pkce->verifier](const platform::WebAuthenticationResult& result) {
            if (const auto self = weak.lock()) self->authenticated(result, verifier);
          },
          platform::WebAuthenticationError::presentationContextInvalid));
  if (!started) finish(Refused{offline});
}

void SignInSheet::authenticated(const platform::WebAuthenticationResult& result,
                                const std::string& verifier) {
  if (const auto* error = std::get_if<platform::WebAuthenticationError>(&result)) {
    if (*error == platform::WebAuthenticationError::cancelledLogin) return finish(Cancelled{});
    return finish(Refused{offline});
  }
  const auto outcome = DesktopSignIn::outcome(std::get<std::string>(result));
  if (const auto* refused = std::get_if<DesktopSignIn::Refused>(&outcome)) {
    return finish(Refused{refused->reason});
  }
  redeem(std::get<DesktopSignIn::Code>(outcome).code, verifier);
}

void SignInSheet::redeem(const std::string& code, const std::string& verifier) {
  HttpRequest request =
      DesktopSignIn::redeemRequest(base_, code, verifier, installationID_, build_.userAgent());
  std::string requestURL = request.url;
  redeemCancelled_ = std::make_shared<std::atomic<bool>>(false);
  request.cancelled = redeemCancelled_;
  // The system's proxy decision is made with the transfer, off the main thread.
  std::shared_ptr<HttpTransport> transport = std::make_shared<SystemProxyTransport>(
      transport_ ? transport_ : ephemeralNoCache(), platform_.proxyResolver());
  // The transfer blocks, so it runs off the main thread; the answer comes back
  // on the main loop and keeps the sheet alive until the attempt has ended.
  platform_.dispatcher().background<HttpResult>(
      [transport = std::move(transport), request = std::move(request)] {
        return transport->send(request);
      },
      [self = shared_from_this(), requestURL = std::move(requestURL)](const HttpResult& result) {
        self->redeemed(result, requestURL);
      });
}

void SignInSheet::cancelRedeem() {
  // Once the cookies go in, the sign-in is done but for the last step.
  if (installing_) return;
  if (redeemCancelled_) redeemCancelled_->store(true);
  finish(Cancelled{});
}

void SignInSheet::redeemed(const HttpResult& result, const std::string& requestURL) {
  // Cancelled meanwhile: a late answer changes nothing.
  if (!done_) return;
  const auto* response = std::get_if<HttpResponse>(&result);
  if (!response) {
    // An answer came, but its header lines passed their cap: a malformed
    // answer, not a lost connection.
    const bool tooLarge = std::get<TransportError>(result) == TransportError::tooLarge;
    return finish(Refused{tooLarge ? failed : offline});
  }
  if (response->status != 200) {
    // A refusal past its size cap is no refusal the service could mean.
    return finish(
        Refused{response->bodyCut ? failed : DesktopSignIn::refusalReason(response->body)});
  }
  // The body of a good answer is not read (it may have been cut): the session
  // is in the cookies.
  auto cookies =
      std::make_shared<const std::vector<Cookie>>(DesktopSignIn::cookies(*response, requestURL));
  if (cookies->empty()) return finish(Refused{failed});
  if (!beforeInstall) return startInstalling(cookies);
  beforeInstall([self = shared_from_this(), cookies = std::move(cookies)](bool proceed) mutable {
    // Cancelled while the answer was awaited: nothing goes in.
    if (!self->done_) return;
    if (!proceed) return self->finish(Cancelled{});
    self->startInstalling(cookies);
  });
}

void SignInSheet::startInstalling(const std::shared_ptr<const std::vector<Cookie>>& cookies) {
  installing_ = true;
  install(cookies, 0);
}

void SignInSheet::install(const std::shared_ptr<const std::vector<Cookie>>& cookies,
                          std::size_t next) {
  if (next == cookies->size()) return finish(SignedIn{});
  // One at a time, in order: signed in means every cookie is in the store.
  const Cookie& cookie = (*cookies)[next];
  platform_.defaultDataStore().setCookie(
      cookie, [self = shared_from_this(), cookies, next] { self->install(cookies, next + 1); });
}

void SignInSheet::finish(Result result) {
  if (!done_) return;
  if (session_) session_->endWait();
  // Never from inside run(): the answer always comes from the main loop.
  platform_.dispatcher().post(
      [done = std::exchange(done_, nullptr), result = std::move(result)] { done(result); });
}

}  // namespace holmvik
