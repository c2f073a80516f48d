/*
 * Plays a sign-in session whose outcome the test decides: start() keeps the completion, and
 * complete() or fail() later posts it to the dispatcher with a URL or an error. It is never run
 * inside the call, so the dispatcher must run before the result arrives.
 */
#include "Fake/FakeWebAuthenticationSession.h"

namespace holmvik::fake {

bool FakeWebAuthenticationSession::start(
    platform::Completion<void(platform::WebAuthenticationResult)> done) {
  ++startCount;
  if (!canStart) return false;
  done_ = std::move(done);
  return true;
}

bool FakeWebAuthenticationSession::answer(platform::WebAuthenticationResult result) {
  if (!done_.pending()) return false;
  dispatcher_.post(
      [done = std::move(done_), result = std::move(result)]() mutable { done(result); });
  return true;
}

bool FakeWebAuthenticationSession::complete(const std::string& callbackURL) {
  if (!answer(callbackURL)) return false;
  // Only a session with a cancelWait_ callback enters the finishing state; cancelWait() leaves it
  // again, so it succeeds at most once per completion.
  finishing_ = static_cast<bool>(cancelWait_);
  return true;
}

bool FakeWebAuthenticationSession::cancelWait() {
  if (!finishing_) return false;
  finishing_ = false;
  dispatcher_.post([cancelled = std::move(cancelWait_)]() mutable { cancelled(); });
  return true;
}

bool FakeWebAuthenticationSession::fail(platform::WebAuthenticationError error) {
  return answer(error);
}

}  // namespace holmvik::fake
