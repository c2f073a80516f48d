#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "MacCore/AppBuild.h"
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

  static std::shared_ptr<SignInSheet> make(platform::Platform& platform, std::string base,
                                           std::string installationID,
                                           std::optional<std::string> deviceName, AppBuild build,
                                           std::shared_ptr<platform::Window> anchor);

  // `done` runs exactly once, on the main thread.
  void run(std::function<void(Result)> done);

  SignInSheet(platform::Platform& platform, std::string base, std::string installationID,
              std::optional<std::string> deviceName, AppBuild build,
              std::shared_ptr<platform::Window> anchor);

 private:
  platform::Platform& platform_;
  std::string base_;
  std::string installationID_;
  std::optional<std::string> deviceName_;
  AppBuild build_;
  std::shared_ptr<platform::Window> anchor_;
  std::unique_ptr<platform::WebAuthenticationSession> session_;
};

}  // namespace holmvik
