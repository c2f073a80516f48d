#pragma once

// Shared pieces of the web view end-to-end tests, which drive the backend's web view
// in the test process: the fixture that runs the process in a session of the harness,
// helpers to run the GLib main loop until something happened, a window for a view and
// a counter of its loads.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FakeNotifications.h"
#include "PageService.h"
#include "Platform/WebView.h"
#include "RecordingDelegate.h"
#include "support/Dispatcher.h"
#include "web/WebKitContext.h"

namespace holmvik::e2e {

// The main loop's dispatcher that the web views of a test post through.
inline gtk::Dispatcher& testDispatcher() {
  static gtk::Dispatcher dispatcher;
  return dispatcher;
}

using namespace std::chrono_literals;

// Runs the default main context until `done` holds or `timeout` passed.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
// Runs the main context for `duration` (to let something that must not
// happen have its chance).
void runFor(std::chrono::milliseconds duration);

// Runs the script in the main frame and answers its result as JSON text.
std::optional<std::string> evaluate(platform::WebView& view, const std::string& script);
// Waits until the script's result, as JSON, equals `expected`.
bool waitForValue(platform::WebView& view, const std::string& script, const std::string& expected,
                  std::chrono::milliseconds timeout = 30s);

// Sends a desktop notification over the session bus, as the app's notification
// center does.
void notifyDesktop(const std::string& summary, const std::string& body);

// A web view test. GTK opens its display once per process, so the first test of a
// process moves the whole process into a session of the harness (a fresh home, Xvfb,
// a session bus), which lasts until endProcessSession(); CTest runs each discovered
// case in a process of its own. Each test has its own artefacts folder
// (<build>/e2e-artifacts/<Suite>.<Test>/) and its own notification server.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A folder of that name in the session's home.
  static std::filesystem::path scratch(const std::string& name);
  const std::filesystem::path& artefacts() const { return artefacts_; }
  FakeNotifications& notifications() { return *notifications_; }
  // Saves a screenshot of the whole screen as <artefacts>/<name>.png.
  bool screenshot(const std::string& name) const;

  // For a test that needs fresh processes: the phase this process runs, or empty in
  // the test's own process.
  static std::string phase();
  // Runs this test again as `phase` in a new process of the same session (home,
  // display and bus); its output goes to <artefacts>/phase-<phase>.log.
  ::testing::AssertionResult runPhase(const std::string& phase);

 private:
  std::filesystem::path artefacts_;
  std::unique_ptr<FakeNotifications> notifications_;  // none in a phase process
};

// Ends the process's session; the test main calls it after the tests.
void endProcessSession();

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
