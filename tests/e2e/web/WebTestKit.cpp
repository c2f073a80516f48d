#include "WebTestKit.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

namespace holmvik::e2e {

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // A ticking source, so that the loop wakes up to look at `done`.
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = true;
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

std::filesystem::path scratch(const std::string& name) {
  const char* home = g_get_home_dir();
  auto folder = std::filesystem::path(home) / name;
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path artefacts() {
  return std::filesystem::current_path();
}

std::optional<std::string> evaluate(platform::WebView& view, const std::string& script) {
  bool finished = false;
  std::optional<std::string> answer;
  gtk::WebKitContext::evaluateForProbe(
      view, script, [&](std::optional<std::string> json, std::optional<std::string>) {
        answer = std::move(json);
        finished = true;
      });
  runUntil([&] { return finished; }, 15s);
  return answer;
}

bool waitForValue(platform::WebView& view, const std::string& script, const std::string& expected,
                  std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (evaluate(view, script) == expected) return true;
    runFor(100ms);
  }
  return false;
}

bool screenshot(const std::filesystem::path& file) {
  std::string command = "import -window root '" + file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

// ---------------------------------------------------------------------------

TestService::TestService()
    : service(sim::ServiceSimulator::Options{scratch("service"), "holmvik.localhost", 0}) {}

void TestService::page(const std::string& host, const std::string& path, std::string html) {
  service.route("GET", host, path,
                [html = std::move(html)](const httplib::Request&, httplib::Response& response,
                                         const std::smatch&) {
                  response.set_content(html, "text/html; charset=utf-8");
                });
}

std::size_t TestService::requestsTo(const std::string& host, const std::string& path) const {
  auto requests = service.requests();
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const sim::RecordedRequest& r) {
        return r.host == host && (path.empty() || r.path == path);
      }));
}

// ---------------------------------------------------------------------------

const RecordingDelegate::Asked* RecordingDelegate::askedFor(const std::string& url) const {
  for (auto it = navigations.rbegin(); it != navigations.rend(); ++it) {
    if (it->action.url == url) return &*it;
  }
  return nullptr;
}

void RecordingDelegate::decidePolicyForNavigationAction(
    const platform::NavigationAction& action,
    platform::Completion<void(platform::NavigationActionPolicy)> done) {
  if (action.shouldPerformDownload) {
    navigations.push_back({action, WebPolicy::Decision::allow});
    done(platform::NavigationActionPolicy::download);
    return;
  }
  if (!action.url) {
    done(platform::NavigationActionPolicy::cancel);
    return;
  }
  auto decision = policy.decide(*action.url, action.targetIsMainFrame.value_or(true), false);
  navigations.push_back({action, decision});
  switch (decision) {
    case WebPolicy::Decision::allow:
      done(platform::NavigationActionPolicy::allow);
      return;
    case WebPolicy::Decision::openInBrowser:
      openedInBrowser.push_back(*action.url);
      break;
    case WebPolicy::Decision::signIn:
      ++signIns;
      break;
    case WebPolicy::Decision::ignore:
      break;
  }
  done(platform::NavigationActionPolicy::cancel);
}

void RecordingDelegate::decidePolicyForNavigationResponse(
    const platform::NavigationResponse& response,
    platform::Completion<void(platform::NavigationResponsePolicy)> done) {
  auto it = response.headers.find("content-disposition");
  if (response.isHTTP && it != response.headers.end()) {
    std::string value = it->second;
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value.rfind("attachment", 0) == 0) {
      done(platform::NavigationResponsePolicy::download);
      return;
    }
  }
  done(response.canShowMIMEType ? platform::NavigationResponsePolicy::allow
                                : platform::NavigationResponsePolicy::download);
}

void RecordingDelegate::didBecomeDownload(std::shared_ptr<platform::Download> download) {
  downloads.push_back(download);
  if (onDownload) onDownload(download);
}

void RecordingDelegate::createWebView(const platform::NavigationAction& action) {
  newWindows.push_back(action);
}

void RecordingDelegate::runJavaScriptAlert(const std::string& message, const platform::FrameInfo&,
                                           platform::Completion<void()> done) {
  alerts.push_back(message);
  done();
}

void RecordingDelegate::runJavaScriptConfirm(const std::string& message, const platform::FrameInfo&,
                                             platform::Completion<void(bool)> done) {
  alerts.push_back(message);
  done(confirmAnswer);
}

void RecordingDelegate::runJavaScriptTextInput(
    const std::string& prompt, const std::optional<std::string>&, const platform::FrameInfo&,
    platform::Completion<void(std::optional<std::string>)> done) {
  alerts.push_back(prompt);
  done(promptAnswer);
}

void RecordingDelegate::runOpenPanel(
    const platform::OpenPanelParameters&, const platform::FrameInfo&,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  done(openPanelAnswer);
}

void RecordingDelegate::requestMediaCapturePermission(
    const platform::SecurityOrigin& origin, const platform::FrameInfo& frame,
    platform::Completion<void(platform::PermissionDecision)> done) {
  auto answer = policy.mayCapture({origin.scheme, origin.host, origin.port})
                    ? platform::PermissionDecision::grant
                    : platform::PermissionDecision::deny;
  captures.push_back({origin, frame, answer});
  done(answer);
}

// ---------------------------------------------------------------------------

namespace {
constexpr const char* kNotificationsXml = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)XML";
}  // namespace

FakeNotificationServer::FakeNotificationServer() {
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!connection_) return;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
  static const GDBusInterfaceVTable vtable = {onMethodCall, nullptr, nullptr, {}};
  registration_ =
      g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                        info->interfaces[0], &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(info);
  ownership_ = g_bus_own_name_on_connection(
      connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<FakeNotificationServer*>(self)->owned_ = true;
      },
      nullptr, this, nullptr);
  runUntil([this] { return owned_; }, 10s);
}

FakeNotificationServer::~FakeNotificationServer() {
  if (ownership_) g_bus_unown_name(ownership_);
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (connection_) g_object_unref(connection_);
}

void FakeNotificationServer::onMethodCall(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar* method, GVariant* parameters,
                                          GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeNotificationServer*>(data);
  if (g_str_equal(method, "Notify")) {
    const char* app = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, nullptr, nullptr, &summary, &body,
                  nullptr, nullptr, nullptr);
    self->shown.push_back({app, summary, body});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self->nextId_++));
  } else if (g_str_equal(method, "GetCapabilities")) {
    const char* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (g_str_equal(method, "GetServerInformation")) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void FakeNotificationServer::notify(const std::string& summary, const std::string& body) {
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!connection) return;
  const char* noActions[] = {nullptr};
  g_dbus_connection_call(
      connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susss^as@a{sv}i)", "Holmvik", 0u, "", summary.c_str(), body.c_str(),
                    noActions, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_object_unref(connection);
}

// ---------------------------------------------------------------------------

TestWindow::TestWindow(platform::WebView& view, int width, int height) {
  window_ = gtk_window_new();
  g_object_ref_sink(window_);
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_window_set_title(GTK_WINDOW(window_), "Holmvik web view test");
  gtk_window_set_child(GTK_WINDOW(window_), gtk::WebKitContext::widgetOf(view));
  gtk_window_present(GTK_WINDOW(window_));
}

TestWindow::~TestWindow() {
  gtk_window_set_child(GTK_WINDOW(window_), nullptr);
  gtk_window_destroy(GTK_WINDOW(window_));
  g_object_unref(window_);
}

LoadCounter::LoadCounter(platform::WebView& view)
    : view_(WEBKIT_WEB_VIEW(gtk::WebKitContext::widgetOf(view))) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
}

LoadCounter::~LoadCounter() {
  g_signal_handlers_disconnect_by_data(view_, this);
}

void LoadCounter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadCounter*>(data);
  if (event == WEBKIT_LOAD_FINISHED) ++self->finished;
  if (event == WEBKIT_LOAD_COMMITTED) ++self->committed;
}

}  // namespace holmvik::e2e
