#pragma once

#include <memory>
#include <string>
#include <variant>

#include "Platform/Completion.h"

namespace holmvik::platform {

class Window;

// Error codes of a web-authentication session.
enum class WebAuthenticationError {
  cancelledLogin = 1,
  presentationContextNotProvided = 2,
  presentationContextInvalid = 3
};

using WebAuthenticationResult =
    std::variant<std::string /* callback URL */, WebAuthenticationError>;

struct WebAuthenticationRequest {
  std::string url;             // the sign-in start page
  std::string callbackScheme;  // the app's own URL scheme
  bool prefersEphemeralBrowserSession = true;
};

// One sign-in in the user's browser, ending in a callback on the app's scheme.
// Main thread. `done` runs exactly once, on the main thread.
class WebAuthenticationSession {
 public:
  virtual ~WebAuthenticationSession() = default;
  // Shows the wait over `anchor` and opens the URL. Answers false when the
  // session cannot start; `done` is then dropped unanswered.
  virtual bool start(Completion<void(WebAuthenticationResult)> done) = 0;
};

}  // namespace holmvik::platform
