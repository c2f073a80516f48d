#pragma once

#include <memory>
#include <vector>

#include "Fake/Capture.h"
#include "Fake/FakeApplication.h"
#include "Fake/FakeDispatcher.h"
#include "Fake/FakeDownload.h"
#include "Fake/FakeLauncherBadge.h"
#include "Fake/FakeLoginItem.h"
#include "Fake/FakeNotificationCenter.h"
#include "Fake/FakePanels.h"
#include "Fake/FakeProxyResolver.h"
#include "Fake/FakeStatusItem.h"
#include "Fake/FakeWebAuthenticationSession.h"
#include "Fake/FakeWebView.h"
#include "Fake/FakeWebsiteDataStore.h"
#include "Fake/FakeWindow.h"
#include "Fake/FakeWorkspace.h"
#include "Platform/Platform.h"

namespace holmvik::fake {

// The whole test backend. Everything it makes is kept, newest last, so a test
// can reach every window, web view and sign-in session made through it.
class FakePlatform final : public platform::Platform {
 public:
  FakePlatform();

  // These accessors narrow the reference type they return, which C++ allows in an override, so a
  // test holding a FakePlatform needs no cast.
  FakeDispatcher& dispatcher() override { return dispatcher_; }
  FakeApplication& application() override { return application_; }
  FakeWorkspace& workspace() override { return workspace_; }
  FakePanels& panels() override { return panels_; }
  FakeNotificationCenter& notificationCenter() override { return notificationCenter_; }
  FakeWebsiteDataStore& defaultDataStore() override { return dataStore_; }
  FakeLauncherBadge& launcherBadge() override { return launcherBadge_; }
  FakeStatusItem& statusItem() override { return statusItem_; }
  FakeLoginItem& loginItem() override { return loginItem_; }
  std::shared_ptr<platform::ProxyResolver> proxyResolver() override { return proxyResolver_; }
  // A shared_ptr return type cannot be narrowed in an override, so this is how a test gets at
  // setAnswer() and asked().
  FakeProxyResolver& fakeProxyResolver() { return *proxyResolver_; }

  std::shared_ptr<platform::Window> makeWindow(const platform::WindowSpec& spec) override;
  std::shared_ptr<platform::WebView> makeWebView(
      const platform::WebViewConfiguration& configuration) override;
  std::unique_ptr<platform::WebAuthenticationSession> makeWebAuthenticationSession(
      const platform::WebAuthenticationRequest& request,
      std::shared_ptr<platform::Window> anchor) override;

  // The newest of each, or null when none was made.
  std::shared_ptr<FakeWindow> lastWindow() const;
  std::shared_ptr<FakeWebView> lastWebView() const;
  std::shared_ptr<FakeWebAuthenticationSession> lastSession() const;

  // These lists share ownership, so an object stays alive here after the application lets go of
  // it, and a weak_ptr to it does not expire meanwhile.
  std::vector<std::shared_ptr<FakeWindow>> windows;
  std::vector<std::shared_ptr<FakeWebView>> webViews;
  std::vector<std::shared_ptr<FakeWebAuthenticationSession>> sessions;

 private:
  // Stays ahead of the other members: they are built in declaration order and destroyed in
  // reverse, and panels, notification centre and data store each keep a reference to a dispatcher.
  FakeDispatcher dispatcher_;
  FakeApplication application_;
  FakeWorkspace workspace_;
  FakePanels panels_;
  FakeNotificationCenter notificationCenter_;
  FakeWebsiteDataStore dataStore_;
  FakeLauncherBadge launcherBadge_;
  FakeStatusItem statusItem_;
  FakeLoginItem loginItem_;
  std::shared_ptr<FakeProxyResolver> proxyResolver_ = std::make_shared<FakeProxyResolver>();
};

}  // namespace holmvik::fake
