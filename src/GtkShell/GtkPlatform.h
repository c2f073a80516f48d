#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "GtkApplicationBackend.h"
#include "GtkDispatcher.h"
#include "GtkLauncherBadge.h"
#include "GtkLoginItem.h"
#include "GtkMemoryTrim.h"
#include "GtkNotificationCenter.h"
#include "GtkPanels.h"
#include "GtkProxyResolver.h"
#include "GtkStatusNotifierItem.h"
#include "GtkWorkspace.h"
#include "Platform/Platform.h"
#include "ShellCore/CallbackRouter.h"
#include "ShellCore/ModalRegistry.h"
#include "ShellCore/WindowFrameStore.h"
#include "WebKitContext.h"

namespace holmvik::gtk {

class GtkMainWindow;

// The whole platform over GTK 4 and WebKitGTK. Made once the GtkApplication
// has started up (registered on the session bus); lives until it shuts down.
class GtkPlatform final : public platform::Platform {
 public:
  struct Options {
    std::string applicationId;
    // PEM file of an extra trusted CA for the web views (demo builds only).
    std::string extraCaFile;
  };

  GtkPlatform(GtkApplication* application, const Options& options);
  ~GtkPlatform() override;

  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  platform::Dispatcher& dispatcher() override { return dispatcher_; }
  platform::Application& application() override { return application_; }
  platform::Workspace& workspace() override { return workspace_; }
  platform::Panels& panels() override { return panels_; }
  platform::NotificationCenter& notificationCenter() override { return notifications_; }
  const GtkNotificationCenter& notificationBackend() const { return notifications_; }
  platform::WebsiteDataStore& defaultDataStore() override { return webkit().dataStore(); }
  platform::LauncherBadge& launcherBadge() override { return launcher_; }
  platform::StatusItem& statusItem() override { return statusItem_; }
  platform::LoginItem& loginItem() override { return loginItem_; }
  std::shared_ptr<platform::ProxyResolver> proxyResolver() override { return proxyResolver_; }

  std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override;
  std::shared_ptr<platform::WebView> makeWebView(
      const platform::WebViewConfiguration& configuration) override;
  std::unique_ptr<platform::WebAuthenticationSession> makeWebAuthenticationSession(
      const platform::WebAuthenticationRequest& request,
      std::shared_ptr<platform::Window> anchor) override;

  // Events of the GtkApplication after launch.
  void reopen() { application_.reopen(); }
  void open(const std::vector<std::string>& urls) { router_.route(urls); }

  // For the test probe.
  GtkApplicationBackend& applicationBackend() { return application_; }
  shell::ModalRegistry& modals() { return modals_; }
  std::shared_ptr<GtkMainWindow> mainWindow() const { return window_.lock(); }

 private:
  GtkWindow* mainGtkWindow() const;
  // The web engine starts on first use: the start screen a new user sees
  // needs none of it, and its network process would only delay that screen.
  WebKitContext& webkit();

  GtkDispatcher dispatcher_;
  GtkMemoryTrim memoryTrim_{dispatcher_};
  GtkApplicationBackend application_;
  std::string language_;
  shell::WindowFrameStore frames_;
  shell::ModalRegistry modals_;
  shell::CallbackRouter router_;
  GtkWorkspace workspace_;
  GtkPanels panels_;
  GtkNotificationCenter notifications_;
  GtkLauncherBadge launcher_;
  GtkStatusNotifierItem statusItem_;
  GtkLoginItem loginItem_;
  std::shared_ptr<GtkProxyResolver> proxyResolver_ = std::make_shared<GtkProxyResolver>();
  WebKitContext::Options webOptions_;
  std::unique_ptr<WebKitContext> webkit_;
  std::weak_ptr<GtkMainWindow> window_;
};

}  // namespace holmvik::gtk
