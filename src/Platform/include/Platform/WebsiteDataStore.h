#pragma once

#include "MacCore/Cookie.h"
#include "Platform/Completion.h"

namespace holmvik::platform {

// The persistent default website data store that every web view uses.
class WebsiteDataStore {
 public:
  virtual ~WebsiteDataStore() = default;
  // Main thread. `done` runs once the cookie is stored; web views then send it.
  virtual void setCookie(const Cookie& cookie, Completion<void()> done) = 0;
  // Main thread. Removes all website data (cookies, storage, caches); `done`
  // runs once with true when it is gone, or with false when the engine could
  // not remove it all (a full disk, a failing store): some may still be there.
  virtual void removeAllData(Completion<void(bool removed)> done) = 0;
};

}  // namespace holmvik::platform
