/*
 * Keeps cookies in memory and reports back through the dispatcher. Setting a cookie takes effect
 * at once and only its completion is posted, whereas removeAllData() merely holds its completion:
 * the cookies stay until the test calls releaseRemovals().
 */
#include "Fake/FakeWebsiteDataStore.h"

#include <algorithm>

namespace holmvik::fake {

void FakeWebsiteDataStore::setCookie(const Cookie& cookie, platform::Completion<void()> done) {
  // A cookie with the same name, domain and path replaces the stored one.
  std::erase_if(cookies, [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  cookies.push_back(cookie);
  dispatcher_.post([done = std::move(done)]() mutable { done(); });
}

void FakeWebsiteDataStore::removeAllData(platform::Completion<void(bool removed)> done) {
  ++removeAllDataCount;
  heldRemovals_.push_back(std::move(done));
}

std::size_t FakeWebsiteDataStore::releaseRemovals(bool removed) {
  auto held = std::move(heldRemovals_);
  heldRemovals_.clear();
  // With nothing held the cookies are left alone, even for true. With two removals held and false,
  // both completions get false, the cookies stay and the result is 2.
  if (!held.empty() && removed) cookies.clear();
  for (auto& done : held) {
    ++removalsCompleted;
    dispatcher_.post([done = std::move(done), removed]() mutable { done(removed); });
  }
  return held.size();
}

}  // namespace holmvik::fake
