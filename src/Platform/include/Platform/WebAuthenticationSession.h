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

  // For the work the app still does after the callback (the redeem): the wait
  // then stays on screen, saying the sign-in is being finished, until
  // endWait() or the session's end, and the user may still cancel it, which
  // runs `cancelled` once, on the main thread. Call before start(); without
  // it, the wait closes with the callback.
  virtual void waitAfterCallback(UniqueFunction<void()> cancelled) = 0;
  virtual void endWait() = 0;
};

}  // namespace holmvik::platform
