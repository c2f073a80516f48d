#pragma once

#include <memory>

#include "Platform/Application.h"
#include "Platform/Dispatcher.h"
#include "Platform/Download.h"
#include "Platform/LauncherBadge.h"
#include "Platform/LoginItem.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Panels.h"
#include "Platform/ProxyResolver.h"
#include "Platform/StartViewModel.h"
#include "Platform/StatusItem.h"
#include "Platform/WebAuthenticationSession.h"
#include "Platform/WebView.h"
#include "Platform/WebsiteDataStore.h"
#include "Platform/Window.h"
#include "Platform/Workspace.h"

namespace holmvik::platform {

// Everything the application logic asks of the platform. One instance lives
// for the process; its parts live as long as it. Main thread only, except the
// dispatcher's post(), the Workspace queries marked as any-thread and the
// proxy resolver.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual Dispatcher& dispatcher() = 0;
  virtual Application& application() = 0;
  virtual Workspace& workspace() = 0;
  virtual Panels& panels() = 0;
  virtual NotificationCenter& notificationCenter() = 0;
  virtual WebsiteDataStore& defaultDataStore() = 0;
  virtual LauncherBadge& launcherBadge() = 0;
  virtual StatusItem& statusItem() = 0;
  virtual LoginItem& loginItem() = 0;
  // Shared, so that work off the main thread can hold it; see ProxyResolver.
  virtual std::shared_ptr<ProxyResolver> proxyResolver() = 0;

  // The window is not shown until show() is called. The frame saved under
  // spec.frameAutosaveName is restored; a window with no saved frame is
  // centred where the platform allows.
  virtual std::shared_ptr<Window> makeWindow(const WindowSpec& spec) = 0;
  // A web view on the default website data store.
  virtual std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) = 0;
  virtual std::unique_ptr<WebAuthenticationSession> makeWebAuthenticationSession(
      const WebAuthenticationRequest& request, std::shared_ptr<Window> anchor) = 0;
};

}  // namespace holmvik::platform
