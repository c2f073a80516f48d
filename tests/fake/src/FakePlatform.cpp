/*
 * Makes fake windows, web views and sign-in sessions and keeps a shared reference to each, so a
 * test can reach what the app was given. Each factory appends to its own list and the matching
 * getter reads the end of it, which gives the newest object, or null before the first one is made.
 */
#include "Fake/FakePlatform.h"

namespace holmvik::fake {

FakePlatform::FakePlatform()
    : panels_(dispatcher_), notificationCenter_(dispatcher_), dataStore_(dispatcher_) {}

std::shared_ptr<platform::Window> FakePlatform::makeWindow(const platform::WindowSpec& spec) {
  auto window = std::make_shared<FakeWindow>(spec);
  windows.push_back(window);
  return window;
}

std::shared_ptr<platform::WebView> FakePlatform::makeWebView(
    const platform::WebViewConfiguration& configuration) {
  auto webView = std::make_shared<FakeWebView>(configuration);
  webViews.push_back(webView);
  return webView;
}

std::unique_ptr<platform::WebAuthenticationSession> FakePlatform::makeWebAuthenticationSession(
    const platform::WebAuthenticationRequest& request, std::shared_ptr<platform::Window> anchor) {
  auto record =
      std::make_shared<FakeWebAuthenticationSession>(dispatcher_, request, std::move(anchor));
  // The record stays in this list while the caller owns only a handle to it, so dropping the
  // handle does not take the record away from the test.
  sessions.push_back(record);
  return std::make_unique<FakeWebAuthenticationSessionHandle>(record);
}

std::shared_ptr<FakeWindow> FakePlatform::lastWindow() const {
  return windows.empty() ? nullptr : windows.back();
}

std::shared_ptr<FakeWebView> FakePlatform::lastWebView() const {
  return webViews.empty() ? nullptr : webViews.back();
}

std::shared_ptr<FakeWebAuthenticationSession> FakePlatform::lastSession() const {
  return sessions.empty() ? nullptr : sessions.back();
}

}  // namespace holmvik::fake
