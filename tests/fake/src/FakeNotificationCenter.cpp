/*
 * Answers permission questions from the values a test sets and passes the played user's actions to
 * the delegate. Answers to the application are posted, while delegate calls happen at once and
 * their replies land in the returned capture.
 */
#include "Fake/FakeNotificationCenter.h"

namespace holmvik::fake {

void FakeNotificationCenter::getAuthorizationStatus(
    platform::Completion<void(platform::AuthorizationStatus)> done) {
  ++statusQueries;
  if (holdStatusQueries) {
    heldStatusQueries.push_back(std::move(done));
    return;
  }
  // The status is copied now, so changing it before the post runs does not alter this answer.
  dispatcher_.post([done = std::move(done), answer = status]() mutable { done(answer); });
}

void FakeNotificationCenter::requestAuthorization(
    platform::AuthorizationOption options,
    platform::Completion<void(bool, std::optional<std::string>)> done) {
  authorizationRequests.push_back(options);
  // Only an undetermined status moves, and an error leaves it undetermined, so a later request can
  // still settle it.
  if (status == platform::AuthorizationStatus::notDetermined && !errorAnswer)
    status = grantAnswer ? platform::AuthorizationStatus::authorized
                         : platform::AuthorizationStatus::denied;
  dispatcher_.post([done = std::move(done), granted = grantAnswer, error = errorAnswer]() mutable {
    done(granted, error);
  });
}

Done FakeNotificationCenter::click(const platform::NotificationRequest& notification) {
  Done answer;
  if (auto d = delegate()) d->didReceive(notification, answer.completion());
  return answer;
}

Capture<platform::PresentationOption> FakeNotificationCenter::present(
    const platform::NotificationRequest& notification) {
  Capture<platform::PresentationOption> answer;
  if (auto d = delegate())
    d->willPresent(notification, answer.completion(platform::PresentationOption::none));
  return answer;
}

}  // namespace holmvik::fake
