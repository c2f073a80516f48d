#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "MacCore/AppBuild.h"
#include "MacCore/Cookie.h"
#include "MacCore/HttpSession.h"
#include "Platform/Platform.h"

namespace holmvik {

// One complete sign-in attempt for one company. Main thread only. Create it
// with make() and call run() once.
class SignInSheet : public std::enable_shared_from_this<SignInSheet> {
 public:
  struct SignedIn {
    friend bool operator==(const SignedIn&, const SignedIn&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  struct Refused {
    std::string reason;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  using Result = std::variant<SignedIn, Cancelled, Refused>;

  // `transport` sends the redeem request; none means the shared ephemeral session.
  static std::shared_ptr<SignInSheet> make(platform::Platform& platform, std::string base,
                                           std::string installationID,
                                           std::optional<std::string> deviceName, AppBuild build,
                                           std::shared_ptr<platform::Window> anchor,
                                           std::shared_ptr<HttpTransport> transport = nullptr);

  // `done` runs exactly once, on the main thread.
  void run(platform::UniqueFunction<void(Result)> done);

  // Asked once the code is redeemed, before any cookie goes in; `proceed`
  // answers, now or later. False ends the attempt as cancelled with nothing
  // installed. None: the cookies go in at once.
  using BeforeInstall = std::function<void(platform::UniqueFunction<void(bool)> proceed)>;
  BeforeInstall beforeInstall;

  SignInSheet(platform::Platform& platform, std::string base, std::string installationID,
              std::optional<std::string> deviceName, AppBuild build,
              std::shared_ptr<platform::Window> anchor,
              std::shared_ptr<HttpTransport> transport = nullptr);

 private:
  void authenticated(const platform::WebAuthenticationResult& result, const std::string& verifier);
  void redeem(const std::string& code, const std::string& verifier);
  void redeemed(const HttpResult& result, const std::string& requestURL);
  // The user cancelled the wait while the code was being redeemed.
  void cancelRedeem();
  void startInstalling(const std::shared_ptr<const std::vector<Cookie>>& cookies);
  void install(const std::shared_ptr<const std::vector<Cookie>>& cookies, std::size_t next);
  void finish(Result result);

  platform::Platform& platform_;
  std::string base_;
  std::string installationID_;
  std::optional<std::string> deviceName_;
  AppBuild build_;
  std::shared_ptr<platform::Window> anchor_;
  // The redeem transport; none means the shared ephemeral session.
  std::shared_ptr<HttpTransport> transport_;
  // Set when the attempt starts and kept, so the system sheet stays up.
  std::unique_ptr<platform::WebAuthenticationSession> session_;
  platform::UniqueFunction<void(Result)> done_;
  // Ends the redeem transfer when the user cancels it.
  std::shared_ptr<std::atomic<bool>> redeemCancelled_;
  bool installing_ = false;
};

}  // namespace holmvik
