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
  return answer(callbackURL);
}

bool FakeWebAuthenticationSession::fail(platform::WebAuthenticationError error) {
  return answer(error);
}

}  // namespace holmvik::fake
