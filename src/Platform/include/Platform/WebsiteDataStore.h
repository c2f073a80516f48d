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
  // runs once it is gone.
  virtual void removeAllData(Completion<void()> done) = 0;
};

}  // namespace holmvik::platform
