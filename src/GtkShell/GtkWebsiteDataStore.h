/*
 * Declares the store that sets cookies and clears website data through one WebKit session,
 * answering each request through a completion.
 */
#pragma once

// platform::WebsiteDataStore over the app's persistent WebKitNetworkSession.

#include <webkit/webkit.h>

#include "GtkObjectRef.h"
#include "Platform/Dispatcher.h"
#include "Platform/WebsiteDataStore.h"

namespace holmvik::gtk {

class GtkWebsiteDataStore final : public platform::WebsiteDataStore {
 public:
  GtkWebsiteDataStore(WebKitNetworkSession* session, platform::Dispatcher& dispatcher);

  void setCookie(const Cookie& cookie, platform::Completion<void()> done) override;
  void removeAllData(platform::Completion<void(bool removed)> done) override;

 private:
  GRef<WebKitNetworkSession> session_;
  // Held by reference, so the dispatcher must outlive this store.
  platform::Dispatcher& dispatcher_;
};

}  // namespace holmvik::gtk
