// One pass through the web view as the app uses it: the persistent store with
// a session cookie, a workspace page over HTTPS (checked against a CA made for
// this run), the notification page script talking to the app through the
// message handler with reply, a desktop notification, and a screenshot.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "MacCore/NotificationBridge.h"
#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

constexpr const char* kAgent = "Holmvik-Mac/1.0.0 (1)";

// Each run of the script asks for permission, shows the answer as the status and then makes one
// notification, so a load of the page leads to one ask and one show. The upper-case SESSION is a
// placeholder for the server; the lookup is case-sensitive, so the label and the id beside it do
// not match.
std::string workspacePage() {
  return R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Acme workspace</title>
<style>
  body { font-family: sans-serif; margin: 0; background: #f3f5fa; color: #1d2433; }
  header { background: #2f4db8; color: white; padding: 18px 28px; font-size: 22px; }
  main { padding: 24px 28px; }
  .card { background: white; border-radius: 10px; padding: 16px 20px; margin-bottom: 14px;
          box-shadow: 0 1px 3px rgba(0,0,0,.12); }
  #status { font-weight: bold; }
</style></head>
<body>
<header>Acme workspace</header>
<main>
  <div class="card">Notification permission: <span id="status">asking…</span></div>
  <div class="card">Session: <span id="session">SESSION</span></div>
  <div class="card">Messages answered: <span id="answered">0</span></div>
</main>
<script>
  Notification.requestPermission().then((permission) => {
    document.getElementById("status").textContent = permission;
    const n = new Notification("Build finished", { body: "All 42 checks passed", tag: "ci" });
    document.getElementById("answered").textContent = "1";
    window.shownId = n.id;
  });
</script>
</body></html>)HTML";
}

using WebViewSmoke = WebViewTest;

// The path under test runs from the page script through the injected notification script to the
// reply handler, on to the session bus and into the test's notification server. The route,
// handler, user script and cookie are all in place before the load, since the page asks for
// permission as soon as it runs.
TEST_F(WebViewSmoke, WorkspacePageTalksToTheAppOverCheckedHttps) {
  PageService test(scratch("service"));
  test.service.route(
      "GET", PageService::ownHost, "/",
      [](const httplib::Request& request, httplib::Response& response, const std::smatch&) {
        std::string page = workspacePage();
        bool signedIn =
            request.get_header_value("Cookie").find("holmvik_session=") != std::string::npos;
        // Seven is the length of SESSION. The page is built anew for each request, so the
        // placeholder is there to be found again on the reload.
        page.replace(page.find("SESSION"), 7, signedIn ? "signed in" : "none");
        response.set_content(page, "text/html; charset=utf-8");
      });
  ASSERT_TRUE(test.service.start());
  const std::string origin = test.origin(PageService::ownHost);

  auto context =
      gtk::WebKitContext::create({"holmvik", test.service.ca().caCert.string()}, testDispatcher());
  platform::WebViewConfiguration configuration;
  configuration.applicationNameForUserAgent = kAgent;
  auto view = context->makeWebView(configuration);
  auto delegate = std::make_shared<RecordingDelegate>(origin);
  view->setDelegate(delegate);
  TestWindow window(*view);
  LoadCounter loads(*view);

  std::vector<platform::ScriptMessage> messages;
  view->addScriptMessageHandlerWithReply(
      std::string(NotificationBridge::handlerName),
      [&](const platform::ScriptMessage& message, platform::ScriptReply reply) {
        messages.push_back(message);
        auto parsed = NotificationBridge::message(message.body);
        // The reply to an ask is what the page receives as its permission: "granted" here becomes
        // the text of its status element.
        if (parsed && std::holds_alternative<NotificationBridge::Ask>(*parsed)) {
          reply(JsValue("granted"), std::nullopt);
          return;
        }
        if (parsed && std::holds_alternative<NotificationBridge::Show>(*parsed)) {
          const auto& shown = std::get<NotificationBridge::Show>(*parsed).shown;
          // This only sends the call; the answer arrives later through the main loop, so the page
          // gets its reply without waiting for the desktop.
          notifyDesktop(shown.title, shown.body);
        }
        // Shows and bodies that do not parse get an empty reply, so that the page is not left
        // waiting for one.
        reply(std::nullopt, std::nullopt);
      });
  view->addUserScript(NotificationBridge::script(NotificationBridge::Permission::notAsked),
                      platform::ScriptFrames::mainFrameOnly);

  // The session cookie is in the store before the page is asked for.
  Cookie cookie;
  cookie.name = "holmvik_session";
  cookie.value = "test-session-value";
  cookie.domain = PageService::ownHost;
  cookie.path = "/";
  cookie.secure = true;
  cookie.httpOnly = true;
  cookie.sameSite = Cookie::SameSite::lax;
  cookie.expires = std::chrono::system_clock::now() + std::chrono::hours(1);
  bool stored = false;
  context->dataStore().setCookie(cookie, [&] { stored = true; });
  // Storing is asynchronous. A load begun earlier could reach the server without the cookie, and
  // the page would say "none".
  ASSERT_TRUE(runUntil([&] { return stored; }));

  auto started = std::chrono::steady_clock::now();
  view->load({origin});
  ASSERT_TRUE(runUntil([&] { return loads.finished >= 1; }));
  auto loadTime = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // The times are printed and not checked; a slow machine fails only through the time limits of
  // the waits.
  std::printf("page load (cold engine, TLS, cookie): %lld ms\n",
              static_cast<long long>(loadTime.count()));

  // The view was given the origin without a path; the engine adds the slash.
  EXPECT_EQ(view->url(), origin + "/");
  // A finished load does not mean that the permission promise has settled, so the status is
  // polled.
  ASSERT_TRUE(waitForValue(*view, "document.getElementById('status').textContent", "\"granted\""));
  EXPECT_EQ(evaluate(*view, "document.getElementById('session').textContent"), "\"signed in\"");
  // The notification crosses the bus in its own time, so its arrival is waited for before its text
  // is read.
  ASSERT_TRUE(runUntil([&] { return notifications().shown().size() == 1; }));
  EXPECT_EQ(notifications().shown()[0].value("summary", ""), "Build finished");
  EXPECT_EQ(notifications().shown()[0].value("body", ""), "All 42 checks passed");

  // The server saw the app's user agent appended to the engine's.
  auto requests = test.service.requests();
  auto page = std::find_if(requests.begin(), requests.end(),
                           [](const auto& r) { return r.host == PageService::ownHost; });
  ASSERT_NE(page, requests.end());
  auto agent = page->header("User-Agent").value_or("");
  // The leading space makes sure that the name stands as a separate token at the very end.
  EXPECT_TRUE(agent.ends_with(std::string(" ") + kAgent)) << agent;
  EXPECT_NE(agent.find("AppleWebKit"), std::string::npos) << agent;

  // "ask" then "show", both from the top frame, with its address.
  ASSERT_EQ(messages.size(), 2u);
  // The count of two holds only before the reload below, which runs the page script again and
  // sends both messages once more.
  for (const auto& message : messages) {
    EXPECT_EQ(message.name, "holmvikNotify");
    EXPECT_TRUE(message.frame.isMainFrame);
    EXPECT_EQ(message.frame.url, origin + "/");
  }
  auto shown = NotificationBridge::message(messages[1].body);
  ASSERT_TRUE(shown && std::holds_alternative<NotificationBridge::Show>(*shown));
  EXPECT_EQ(std::get<NotificationBridge::Show>(*shown).shown.tag, "ci");

  // The workspace load was a top-frame navigation, decided as such.
  const auto* asked = delegate->askedFor(origin + "/");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->action.targetIsMainFrame, true);

  // A second load of the same page, engine and connection warm.
  int finished = loads.finished;
  started = std::chrono::steady_clock::now();
  view->reload();
  // Compared with the count taken before the reload, so that earlier loads cannot satisfy the
  // wait.
  ASSERT_TRUE(runUntil([&] { return loads.finished > finished; }));
  std::printf("page reload (warm): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  // The first notification is still in the server's list, so the one from the reload brings the
  // total to two.
  ASSERT_TRUE(runUntil([&] { return notifications().shown().size() == 2; }));

  runFor(1500ms);  // let the window paint
  EXPECT_TRUE(screenshot("webview-smoke"));
}

}  // namespace
}  // namespace holmvik::e2e
