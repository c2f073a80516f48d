#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Platform.h"
#include "ShellCore/CallbackRouter.h"
#include "ShellCore/ModalRegistry.h"
#include "ShellCore/WindowFrameStore.h"
#include "desktop/ApplicationBackend.h"
#include "desktop/LauncherBadge.h"
#include "desktop/LoginItem.h"
#include "desktop/NotificationCenter.h"
#include "desktop/ProxyResolver.h"
#include "desktop/StatusNotifierItem.h"
#include "desktop/Workspace.h"
#include "panels/Panels.h"
#include "support/Dispatcher.h"
#include "support/MemoryTrim.h"
#include "web/WebKitContext.h"

namespace holmvik::gtk {

class MainWindow;

// The whole platform over GTK 4 and WebKitGTK. Made once the GtkApplication
// has started up (registered on the session bus); lives until it shuts down.
class Platform final : public platform::Platform {
 public:
  struct Options {
    std::string applicationId;
    // PEM file of an extra trusted CA for the web views (demo builds only).
    std::string extraCaFile;
    // The os-release file that says which release this is; empty: the system's.
    std::string osReleaseFile;
  };

  Platform(GtkApplication* application, const Options& options);
  ~Platform() override;

  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  platform::Dispatcher& dispatcher() override { return dispatcher_; }
  platform::Application& application() override { return application_; }
  platform::Workspace& workspace() override { return workspace_; }
  platform::Panels& panels() override { return panels_; }
  platform::NotificationCenter& notificationCenter() override { return notifications_; }
  const NotificationCenter& notificationBackend() const { return notifications_; }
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
  ApplicationBackend& applicationBackend() { return application_; }
  shell::ModalRegistry& modals() { return modals_; }
  std::shared_ptr<MainWindow> mainWindow() const { return window_.lock(); }

 private:
  GtkWindow* mainGtkWindow() const;
  GtkWidget* mainPageArea() const;
  // The web engine starts on first use: the start screen a new user sees
  // needs none of it, and its network process would only delay that screen.
  WebKitContext& webkit();

  Dispatcher dispatcher_;
  MemoryTrim memoryTrim_{dispatcher_};
  ApplicationBackend application_;
  std::string language_;
  shell::WindowFrameStore frames_;
  shell::ModalRegistry modals_;
  shell::CallbackRouter router_;
  Workspace workspace_;
  Panels panels_;
  NotificationCenter notifications_;
  LauncherBadge launcher_;
  StatusNotifierItem statusItem_;
  LoginItem loginItem_;
  std::shared_ptr<ProxyResolver> proxyResolver_ = std::make_shared<ProxyResolver>();
  WebKitContext::Options webOptions_;
  std::unique_ptr<WebKitContext> webkit_;
  std::weak_ptr<MainWindow> window_;
};

}  // namespace holmvik::gtk
