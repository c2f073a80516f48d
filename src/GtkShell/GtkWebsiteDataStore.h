#pragma once

// platform::WebsiteDataStore over the app's persistent WebKitNetworkSession.

#include <webkit/webkit.h>

#include "GtkObjectRef.h"
#include "Platform/WebsiteDataStore.h"

namespace holmvik::gtk {

class GtkWebsiteDataStore final : public platform::WebsiteDataStore {
 public:
  explicit GtkWebsiteDataStore(WebKitNetworkSession* session);

  void setCookie(const Cookie& cookie, std::function<void()> done) override;
  void removeAllData(std::function<void()> done) override;

 private:
  GRef<WebKitNetworkSession> session_;
};

}  // namespace holmvik::gtk
