/*
 * Puts the test process into a session of its own and drives the GLib main loop for web view
 * tests. The first set-up outside a phase process creates one process-wide session and copies its
 * environment into the process before GTK starts; later tests reuse it until endProcessSession()
 * drops it. Waiting goes through runUntil(), which iterates the default main context, so scripts,
 * load signals and bus replies arrive while a helper is waiting. runPhase() starts the same test
 * again as a child that inherits the session through its environment and reads its part from
 * phase().
 */
#include "WebTestKit.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "Process.h"
#include "Session.h"

extern char** environ;

namespace holmvik::e2e {
namespace {

constexpr const char* kPhaseVariable = "HOLMVIK_E2E_PHASE";

// Null until the first SetUp() outside a phase process fills it, and null throughout in a phase
// process, which is how screenshot() and endProcessSession() know that there is no session to use.
std::unique_ptr<Session>& processSession() {
  static std::unique_ptr<Session> session;
  return session;
}

// Before GTK or GLib read any of it (GLib keeps the home and the bus address it saw
// first).
void enter(const Environment& env) {
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");  // GTK would prefer it to the session's X display
  ::setenv("GTK_A11Y", "none", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
}

Environment currentEnvironment() {
  Environment env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Split at the first equals sign: A=b=c gives the name A and the value b=c.
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return env;
}

}  // namespace

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // A ticking source, so that the loop wakes up to look at `done`.
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = true;
  // The condition is looked at before the clock, so one that already holds returns true without an
  // iteration, and one that comes true in the last wait still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      ok = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return ok;
}

void runFor(std::chrono::milliseconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  runUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + 1s);
}

std::optional<std::string> evaluate(platform::WebView& view, const std::string& script) {
  bool finished = false;
  std::optional<std::string> answer;
  gtk::WebKitContext::evaluateForProbe(
      view, script, [&](std::optional<std::string> json, const std::optional<std::string>&) {
        answer = std::move(json);
        finished = true;
      });
  runUntil([&] { return finished; }, 15s);
  return answer;
}

// The script runs again on each try, so it must be harmless to repeat. The comparison is of JSON
// text: a string needs its quotes in `expected`, and an empty answer never matches. One evaluation
// may take up to 15 s, so the wait can outlast `timeout`.
bool waitForValue(platform::WebView& view, const std::string& script, const std::string& expected,
                  std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (evaluate(view, script) == expected) return true;
    runFor(100ms);
  }
  return false;
}

void notifyDesktop(const std::string& summary, const std::string& body) {
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!connection) return;
  const char* noActions[] = {nullptr};
  // The call holds the reference until it is answered: GLib keeps the shared bus
  // connection only while someone does, and an unreferenced one drops what it has not
  // sent yet.
  g_dbus_connection_call(
      connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susss^as@a{sv}i)", "Holmvik", 0u, "", summary.c_str(), body.c_str(),
                    noActions, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply) g_variant_unref(reply);
        g_object_unref(source);
      },
      nullptr);
}

// ---------------------------------------------------------------------------

void WebViewTest::SetUp() {
  artefacts_ = testArtefacts();
  if (phase().empty()) {
    // Only the test's own process clears the folder; a phase process shares it with its parent,
    // and the log of that phase is being written there.
    std::filesystem::remove_all(artefacts_);
    std::filesystem::create_directories(artefacts_);
    if (!processSession()) {
      processSession() = std::make_unique<Session>(artefacts_);
      enter(processSession()->environment());
    }
    notifications_ = std::make_unique<FakeNotifications>(processSession()->busAddress(),
                                                         artefacts_ / "notifications.jsonl");
  }
  // A phase process runs in the session it was started in.
  ASSERT_TRUE(gtk_is_initialized() || gtk_init_check()) << "no display";
}

void WebViewTest::TearDown() {
  notifications_.reset();
}

// A phase process inherits the home, so the same name leads to the same folder there; that is how
// one phase finds what an earlier one left. Nothing is cleared between tests of one process.
std::filesystem::path WebViewTest::scratch(const std::string& name) {
  auto folder = std::filesystem::path(g_get_home_dir()) / name;
  std::filesystem::create_directories(folder);
  return folder;
}

bool WebViewTest::screenshot(const std::string& name) const {
  const auto file = artefacts_ / (name + ".png");
  return processSession() && processSession()->desktop().screenshot(file) &&
         std::filesystem::exists(file);
}

std::string WebViewTest::phase() {
  const char* value = std::getenv(kPhaseVariable);
  return value ? value : "";
}

::testing::AssertionResult WebViewTest::runPhase(const std::string& phase) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  Environment env = currentEnvironment();
  env[kPhaseVariable] = phase;
  const auto log = artefacts_ / ("phase-" + phase + ".log");
  // The running executable is started again with a filter for this one test, for example
  // --gtest_filter=WebStore.CookiesSurviveRestart; the phase variable then steers it into the
  // branch of that phase.
  Process child({{std::filesystem::read_symlink("/proc/self/exe").string(),
                  std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                 env,
                 log,
                 false,
                 -1});
  const bool ended = child.wait(120s);
  if (ended && child.exitCode() == 0) return ::testing::AssertionSuccess();
  child.stop();
  std::ifstream in(log);
  return ::testing::AssertionFailure()
         << "phase " << phase << (ended ? " failed" : " did not end") << ":\n"
         << std::string((std::istreambuf_iterator<char>(in)), {});
}

void endProcessSession() {
  if (!processSession()) return;
  // The shared bus connection would end the process (SIGTERM) when its bus goes away.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  processSession().reset();
}

// ---------------------------------------------------------------------------

TestWindow::TestWindow(platform::WebView& view, int width, int height) {
  window_ = gtk_window_new();
  // A reference of our own keeps the pointer valid until the destructor, even if the window is
  // closed before.
  g_object_ref_sink(window_);
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_window_set_title(GTK_WINDOW(window_), "Holmvik web view test");
  gtk_window_set_child(GTK_WINDOW(window_), gtk::WebKitContext::widgetOf(view));
  gtk_window_present(GTK_WINDOW(window_));
}

TestWindow::~TestWindow() {
  // The view's widget is taken out first, so that destroying the window does not dispose of it
  // while the view is still in use.
  gtk_window_set_child(GTK_WINDOW(window_), nullptr);
  gtk_window_destroy(GTK_WINDOW(window_));
  g_object_unref(window_);
}

LoadCounter::LoadCounter(platform::WebView& view)
    : view_(WEBKIT_WEB_VIEW(gtk::WebKitContext::widgetOf(view))) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
}

LoadCounter::~LoadCounter() {
  // The handler holds a plain pointer to this counter and must be gone before the counter is. The
  // counter takes no reference to the widget, so the view has to outlive it.
  g_signal_handlers_disconnect_by_data(view_, this);
}

void LoadCounter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadCounter*>(data);
  // WebKit reports a failed load as finished too, so this counts ended loads, not successful ones.
  if (event == WEBKIT_LOAD_FINISHED) ++self->finished;
  if (event == WEBKIT_LOAD_COMMITTED) ++self->committed;
}

}  // namespace holmvik::e2e
