#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "MacCore/Cookie.h"
#include "Platform/Dispatcher.h"
#include "Platform/WebsiteDataStore.h"

namespace holmvik::fake {

// Keeps cookies in a list. Cookie completions are posted at once; a data
// removal is held until the test releases it, so a test can prove its caller
// waits for it.
class FakeWebsiteDataStore final : public platform::WebsiteDataStore {
 public:
  explicit FakeWebsiteDataStore(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void setCookie(const Cookie& cookie, platform::Completion<void()> done) override;
  void removeAllData(platform::Completion<void(bool removed)> done) override;

  // Removes the data and posts every held removal completion; with `removed`
  // false, plays an engine that could not remove it: the data stays and each
  // completion answers false. Answers how many were released.
  std::size_t releaseRemovals(bool removed = true);
  std::size_t pendingRemovals() const { return heldRemovals_.size(); }

  std::vector<Cookie> cookies;
  std::size_t removeAllDataCount = 0;  // calls made
  std::size_t removalsCompleted = 0;   // removals released

 private:
  platform::Dispatcher& dispatcher_;
  std::vector<platform::Completion<void(bool)>> heldRemovals_;
};

}  // namespace holmvik::fake
