#include "Fake/FakeNotificationCenter.h"

namespace holmvik::fake {

void FakeNotificationCenter::getAuthorizationStatus(
    std::function<void(platform::AuthorizationStatus)> done) {
  ++statusQueries;
  dispatcher_.post([done = std::move(done), answer = status] { done(answer); });
}

void FakeNotificationCenter::requestAuthorization(
    unsigned options, std::function<void(bool, std::optional<std::string>)> done) {
  authorizationRequests.push_back(options);
  if (status == platform::AuthorizationStatus::notDetermined && !errorAnswer)
    status = grantAnswer ? platform::AuthorizationStatus::authorized
                         : platform::AuthorizationStatus::denied;
  dispatcher_.post([done = std::move(done), granted = grantAnswer, error = errorAnswer] {
    done(granted, error);
  });
}

Done FakeNotificationCenter::click(const platform::NotificationRequest& notification) {
  Done answer;
  if (auto d = delegate()) d->didReceive(notification, answer.callback());
  return answer;
}

Capture<unsigned> FakeNotificationCenter::present(
    const platform::NotificationRequest& notification) {
  Capture<unsigned> answer;
  if (auto d = delegate()) d->willPresent(notification, answer.callback());
  return answer;
}

}  // namespace holmvik::fake
