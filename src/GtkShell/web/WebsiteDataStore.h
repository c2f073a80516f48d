#pragma once

// platform::WebsiteDataStore over the app's persistent WebKitNetworkSession.

#include <webkit/webkit.h>

#include <memory>
#include <vector>

#include "Platform/Dispatcher.h"
#include "Platform/WebsiteDataStore.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

class WebsiteDataStore final : public platform::WebsiteDataStore {
 public:
  using SoupCookiePtr = GBoxed<SoupCookie, soup_cookie_get_type>;
  WebsiteDataStore(WebKitNetworkSession* session, platform::Dispatcher& dispatcher);

  void setCookie(const Cookie& cookie, platform::Completion<void()> done) override;
  void removeAllData(platform::Completion<void(bool removed)> done) override;

 private:
  GRef<WebKitNetworkSession> session_;
  platform::Dispatcher& dispatcher_;
  // The engine's on-disk cookies seen before a removal. Its store may empty the
  // jar in memory yet fail to delete the rows on disk (a full disk) without
  // telling; each later removal puts these back and deletes them again, so
  // that the rows go once the disk takes the write. Kept for the process.
  std::shared_ptr<std::vector<SoupCookiePtr>> persistent_ =
      std::make_shared<std::vector<SoupCookiePtr>>();
};

}  // namespace holmvik::gtk
