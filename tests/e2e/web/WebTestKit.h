#pragma once

// Shared pieces of the web view end-to-end tests: a local HTTPS service with
// a throwaway CA, a delegate that decides like the app and records what it
// was asked, a fake desktop notification server on the session bus, and
// helpers to run the GLib main loop until something happened.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GtkDispatcher.h"
#include "MacCore/WebPolicy.h"
#include "Platform/Download.h"
#include "Platform/WebView.h"
#include "ServiceSimulator.h"
#include "WebKitContext.h"

namespace holmvik::e2e {

using namespace std::chrono_literals;

// The main loop's dispatcher that the web views of a test post through.
inline gtk::GtkDispatcher& testDispatcher() {
  static gtk::GtkDispatcher dispatcher;
  return dispatcher;
}

// Runs the default main context until `done` holds or `timeout` passed.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
// Runs the main context for `duration` (to let something that must not
// happen have its chance).
void runFor(std::chrono::milliseconds duration);

// The test's folder under $HOME (the test runner points HOME at a fresh one).
std::filesystem::path scratch(const std::string& name);
// The folder the test writes artefacts to (screenshots): the working folder.
std::filesystem::path artefacts();

// Runs the script in the main frame and answers its result as JSON text.
std::optional<std::string> evaluate(platform::WebView& view, const std::string& script);
// Waits until the script's result, as JSON, equals `expected`.
bool waitForValue(platform::WebView& view, const std::string& script, const std::string& expected,
                  std::chrono::milliseconds timeout = 30s);

// Takes a screenshot of the whole X screen.
bool screenshot(const std::filesystem::path& file);

// The local service with the test's hosts.
struct TestService {
  static constexpr const char* ownHost = "acme.holmvik.localhost";
  static constexpr const char* widgetHost = "widgets.localhost";  // a foreign site in frames
  // A foreign site (a name the service certificate is valid for).
  static constexpr const char* elsewhereHost = "elsewhere.holmvik.localhost";

  TestService();
  sim::ServiceSimulator service;
  std::string origin(const std::string& host) const { return service.origin(host); }
  // Serves `html` for GET `path` on `host`.
  void page(const std::string& host, const std::string& path, std::string html);
  // Requests that reached `host` (any path, or exactly `path`).
  std::size_t requestsTo(const std::string& host, const std::string& path = "") const;
};

// Decides like the app's web controller (with the real WebPolicy) and
// records every question.
class RecordingDelegate : public platform::WebViewDelegate {
 public:
  explicit RecordingDelegate(std::string origin) : policy(std::move(origin)) {}

  struct Asked {
    platform::NavigationAction action;
    WebPolicy::Decision decision;
  };
  struct Capture {
    platform::SecurityOrigin origin;
    platform::FrameInfo frame;
    platform::PermissionDecision answer;
  };

  WebPolicy policy;
  std::vector<Asked> navigations;
  std::vector<std::string> openedInBrowser;
  int signIns = 0;
  std::vector<platform::NavigationAction> newWindows;
  std::vector<Capture> captures;
  std::vector<std::string> alerts;
  std::vector<std::shared_ptr<platform::Download>> downloads;
  int terminations = 0;
  std::function<void(std::shared_ptr<platform::Download>)> onDownload;

  // Answers of the panels.
  bool confirmAnswer = true;
  std::optional<std::string> promptAnswer;
  std::optional<std::vector<std::string>> openPanelAnswer;

  const Asked* askedFor(const std::string& url) const;

  void decidePolicyForNavigationAction(
      const platform::NavigationAction& action,
      platform::Completion<void(platform::NavigationActionPolicy)> done) override;
  void decidePolicyForNavigationResponse(
      const platform::NavigationResponse& response,
      platform::Completion<void(platform::NavigationResponsePolicy)> done) override;
  void didBecomeDownload(std::shared_ptr<platform::Download> download) override;
  void webContentProcessDidTerminate() override { ++terminations; }
  void createWebView(const platform::NavigationAction& action) override;
  void runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                          platform::Completion<void()> done) override;
  void runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                            platform::Completion<void(bool)> done) override;
  void runJavaScriptTextInput(const std::string& prompt,
                              const std::optional<std::string>& defaultText,
                              const platform::FrameInfo&,
                              platform::Completion<void(std::optional<std::string>)> done) override;
  void runOpenPanel(
      const platform::OpenPanelParameters&, const platform::FrameInfo&,
      platform::Completion<void(std::optional<std::vector<std::string>>)> done) override;
  void requestMediaCapturePermission(
      const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
      platform::Completion<void(platform::PermissionDecision)> done) override;
};

// org.freedesktop.Notifications on the session bus, recording what it is
// asked to show.
class FakeNotificationServer {
 public:
  struct Shown {
    std::string appName;
    std::string summary;
    std::string body;
  };
  FakeNotificationServer();
  ~FakeNotificationServer();
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  bool ready() const { return owned_; }
  std::vector<Shown> shown;

  // Sends a notification to whoever owns the name on the session bus.
  static void notify(const std::string& summary, const std::string& body);

 private:
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  guint ownership_ = 0;
  bool owned_ = false;
  guint32 nextId_ = 1;
};

// A window showing a web view.
class TestWindow {
 public:
  explicit TestWindow(platform::WebView& view, int width = 1100, int height = 760);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

 private:
  GtkWidget* window_;
};

// Counts finished loads of the view's top frame.
class LoadCounter {
 public:
  explicit LoadCounter(platform::WebView& view);
  ~LoadCounter();
  LoadCounter(const LoadCounter&) = delete;
  LoadCounter& operator=(const LoadCounter&) = delete;
  int finished = 0;
  int committed = 0;

 private:
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  WebKitWebView* view_;
};

}  // namespace holmvik::e2e
