// Page notifications in the real app, signed in to the demo workspace: through the
// freedesktop notification service (the harness's recording server), with the service
// gone or hung, under a hostile page, and under Wayland.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What a notification of the app may be at most: the app's own bound on what it keeps
// on screen.
// How many of a page's notifications the desktop gets at once.
constexpr std::size_t kBurst = 30;

class Notifications : public E2eTest {
 protected:
  // The whole start flow through the probe (settext, activate), so that it runs
  // under Wayland as well as X11: address, lookup, sign-in in the stand-in browser.
  void signIn() { startAndSignIn({}, /*keys=*/false); }

  // The newest Notify call with that summary; null when none came in time.
  json waitForShown(const std::string& summary, std::size_t atLeast = 1) {
    json found;
    waitFor([&] {
      std::size_t seen = 0;
      for (const auto& call : notifications().shown()) {
        if (call.value("summary", "") == summary) {
          found = call;
          ++seen;
        }
      }
      return seen >= atLeast;
    });
    return found;
  }

  std::size_t callsOf(const std::string& method, std::uint32_t id) {
    std::size_t count = 0;
    for (const auto& call : notifications().calls()) {
      if (call.value("method", "") == method && call.value("id", 0u) == id) ++count;
    }
    return count;
  }

  json counts() { return probe().call({{"cmd", "notifications"}}); }
  std::size_t pageIDs() { return counts()["app"].value("pageIDs", std::size_t(9999)); }
  json window(const std::string& action = "none") {
    return probe().call({{"cmd", "window"}, {"do", action}});
  }
  json page(const std::string& js) { return probe().eval(js); }

  // A notification whose click listener and onclick count into window.clicks.
  std::uint32_t showClickable(const std::string& name) {
    page(
        "window.clicks = { listener: 0, onclick: 0 };"
        "window.clickable = new Notification('" +
        name +
        "', { body: 'Open the report' });"
        "window.clickable.addEventListener('click', () => { window.clicks.listener += 1; });"
        "window.clickable.onclick = () => { window.clicks.onclick += 1; }; true");
    const json shown = waitForShown(name);
    return shown.is_null() ? 0 : shown.value("id", 0u);
  }
};

TEST_F(Notifications, ThroughTheDesktopsNotificationService) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());

  // The service answers, so the page is granted notifications from the start, and a
  // request says so without asking anyone.
  EXPECT_EQ(page("Notification.permission"), "granted");
  page(
      "Notification.requestPermission((p) => { window.called = p; })"
      ".then((p) => { window.asked = p; }); true");
  EXPECT_TRUE(waitFor([&] { return page("window.asked ?? null") == "granted"; }));
  EXPECT_EQ(page("window.called ?? null"), "granted");

  // Shown with its title and body, as the app's, with a default action to click.
  page("window.hello = new Notification('Hello', { body: 'World' }); true");
  const json hello = waitForShown("Hello");
  ASSERT_FALSE(hello.is_null()) << json(notifications().calls()).dump();
  EXPECT_EQ(hello["body"], "World");
  EXPECT_EQ(hello["replaces_id"], 0);
  // Labelled, for servers that draw the default action as a button (Xfce's).
  EXPECT_EQ(hello["actions"], json({"default", "Open"}));
  EXPECT_TRUE(hello["hints"].contains("desktop-entry")) << hello.dump();
  const std::uint32_t helloId = hello["id"];

  // The same tag replaces the server's notification in place; the older object no
  // longer owns it, so closing it closes nothing, and closing the newer one does.
  page("window.first = new Notification('Chat', { body: 'first', tag: 'chat' }); true");
  const json first = waitForShown("Chat");
  ASSERT_FALSE(first.is_null());
  page("window.second = new Notification('Chat', { body: 'second', tag: 'chat' }); true");
  const json second = waitForShown("Chat", 2);
  ASSERT_FALSE(second.is_null());
  EXPECT_EQ(second["body"], "second");
  EXPECT_EQ(second["replaces_id"], first["id"]);
  EXPECT_EQ(second["id"], first["id"]);
  const std::uint32_t chatId = first["id"];
  page("window.first.close(); true");
  page("window.second.close(); window.second.close(); true");
  EXPECT_TRUE(waitFor([&] { return callsOf("CloseNotification", chatId) == 1; }))
      << json(notifications().calls()).dump();

  // close() from the page closes it on the server, once.
  page("window.hello.close(); window.hello.close(); true");
  EXPECT_TRUE(waitFor([&] { return callsOf("CloseNotification", helloId) == 1; }));
  EXPECT_TRUE(waitFor([&] { return pageIDs() == 0; })) << counts().dump();

  // A click on a notification of a closed window shows the window again, and the
  // page's listener and onclick each run once.
  const std::uint32_t clickId = showClickable("report");
  ASSERT_NE(clickId, 0u);
  // Minimising needs a window manager, which this X11 session lacks: it is recorded,
  // and the window is closed (hidden) instead, which the click must undo as well.
  const json minimised = window("minimize");
  std::ofstream(artefacts() / "after-minimize.json") << minimised.dump();
  window("close");
  EXPECT_TRUE(waitFor([&] { return !window().value("visible", true); })) << window().dump();
  // The first close tells, once, that the app keeps running; the user dismisses it.
  const json notice = waitForShown("Holmvik is still running");
  ASSERT_FALSE(notice.is_null());
  notifications().closeFromServer(notice.value("id", 0u));
  notifications().invokeAction(clickId);
  EXPECT_TRUE(waitFor([&] { return window().value("visible", false); })) << window().dump();
  EXPECT_TRUE(waitFor([&] { return page("window.clicks.onclick") == 1; }));
  // Given time for a second report, none came.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(page("window.clicks"), json({{"listener", 1}, {"onclick", 1}}));
  const json raised = window();
  EXPECT_EQ(raised["token"], "holmvik-e2e-click-" + std::to_string(clickId)) << raised.dump();
  EXPECT_TRUE(waitFor([&] { return window().value("active", false); })) << window().dump();
  EXPECT_FALSE(window().value("minimized", true));
  screenshot("after-click");
  // The server closed the clicked notification, and the app let go of it.
  EXPECT_TRUE(waitFor([&] { return pageIDs() == 0; })) << counts().dump();

  // The server closes a notification by itself: the page sees no event (the page
  // script dispatches none), the app forgets it and does not close it again.
  page(
      "window.closes = 0; window.gone = new Notification('Expires');"
      "window.gone.onclose = () => { window.closes += 1; };"
      "window.gone.addEventListener('close', () => { window.closes += 1; }); true");
  const json gone = waitForShown("Expires");
  ASSERT_FALSE(gone.is_null());
  EXPECT_EQ(pageIDs(), 1u);
  notifications().closeFromServer(gone["id"], 1);
  EXPECT_TRUE(waitFor([&] { return pageIDs() == 0; })) << counts().dump();
  page("window.gone.close(); true");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(callsOf("CloseNotification", gone["id"]), 0u);
  EXPECT_EQ(page("window.closes"), 0);
  // A click that comes after the server closed it is not ours any more.
  notifications().invokeAction(gone["id"]);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(page("window.clicks"), json({{"listener", 1}, {"onclick", 1}}));
  const json settled = counts();
  EXPECT_EQ(settled.value("identifiers", 99), 0) << settled.dump();
  EXPECT_EQ(settled.value("onServer", 99), 0) << settled.dump();
}

// Without a notification service, and with one that never answers: the page learns
// "denied", nothing is shown, and neither the page nor the app waits on the service.
// "Change company…" takes the company's notifications off the desktop: this
// run's and those an earlier run left there. The app's own notice stays.
TEST_F(Notifications, ChangeCompanyWithdrawsTheCompanysNotificationsAlsoAfterARestart) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  page("window.kept = new Notification('Before restart', { body: 'b' }); true");
  const json before = waitForShown("Before restart");
  ASSERT_FALSE(before.is_null());
  ASSERT_TRUE(quitApp());

  startApp();
  ASSERT_TRUE(waitFor([&] { return showsSignedInWorkspace(); }, 60s)) << describeLastTree();
  page("window.now = new Notification('This run', { body: 'b' }); true");
  const json now = waitForShown("This run");
  ASSERT_FALSE(now.is_null());

  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "change-company"}})["ok"], true);
  EXPECT_TRUE(waitFor([&] {
    return callsOf("CloseNotification", before.value("id", 0u)) == 1 &&
           callsOf("CloseNotification", now.value("id", 0u)) == 1;
  })) << json(notifications().calls()).dump();
  EXPECT_TRUE(notifications().live().empty()) << json(notifications().calls()).dump();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
  EXPECT_EQ(pageIDs(), 0u);
}

TEST_F(Notifications, AMissingOrHungServiceIsDeniedAndNothingWaits) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());

  for (const auto server : {NotificationServer::none, NotificationServer::silent}) {
    SCOPED_TRACE(server == NotificationServer::none ? "no service" : "hung service");
    useNotificationServer(server);
    const auto asked = std::chrono::steady_clock::now();
    page(
        "window.asked = null; Notification.requestPermission()"
        ".then((p) => { window.asked = p; }); true");
    // The app answers the probe and the page runs its scripts meanwhile.
    EXPECT_EQ(probe().state().value("screen", ""), "web");
    EXPECT_EQ(page("1 + 1"), 2);
    EXPECT_TRUE(waitFor([&] { return page("window.asked") == "denied"; }, 10s))
        << page("window.asked").dump();
    std::cout << "permission answered after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - asked)
                     .count()
              << " ms" << std::endl;
    // The page's object exists but shows nothing.
    EXPECT_EQ(page("new Notification('Not shown').title"), "Not shown");
    // Straight to the bridge: the app tries, and a hung call holds nothing up.
    page(
        "window.webkit.messageHandlers.holmvikNotify.postMessage({ kind: 'show', id: 'd1',"
        " title: 'Direct' }); true");
    EXPECT_EQ(page("document.getElementById('account')?.textContent ?? null"),
              "Signed in as ada@acme.example");
    EXPECT_EQ(probe().state().value("modal", json()), json());
  }
  // The hung service got the call, and answered none.
  EXPECT_TRUE(waitFor([&] {
    std::size_t notifies = 0;
    for (const auto& call : notifications().calls()) {
      if (call.value("method", "") == "Notify") ++notifies;
    }
    return notifies == 1;
  })) << json(notifications().calls()).dump();
  for (const auto& call : notifications().calls()) {
    EXPECT_TRUE(call.value("unanswered", false)) << call.dump();
  }
  // Once its call timed out, the app keeps nothing for it but the bounded page map.
  EXPECT_TRUE(waitFor([&] { return counts().value("identifiers", 99) == 0; }, 15s))
      << counts().dump();
  EXPECT_LE(pageIDs(), 1u);
}

// A foreign frame tries every way into the page bridge, and the workspace page floods
// the desktop with notifications.
TEST_F(Notifications, AHostilePageShowsNothingAndCannotFloodTheDesktop) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  const auto snapshot = [&] {
    std::map<std::string, std::uintmax_t> files;
    for (const fs::path& root : {home().config(), home().state()}) {
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(root, error);
           !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        files[it->path().string()] = it->is_regular_file() ? it->file_size() : 0;
      }
    }
    return files;
  };
  const auto before = snapshot();
  const std::string browserBefore = browserLog();
  const std::size_t windowsBefore = probe().tree()["windows"].size();

  const std::string hostile =
      "https://widgets.localhost:" + std::to_string(servicePort()) + "/hostile";
  page("{ const frame = document.createElement('iframe'); frame.src = '" + hostile +
       "'; document.body.append(frame); } true");
  ASSERT_TRUE(
      waitFor([&] { return page("window.demoLog.includes('widget: hostile done')") == true; }, 30s))
      << page("window.demoLog").dump();
  // The engine's own permission question and the bridge both stay shut to the frame.
  const json log = page("window.demoLog.filter((t) => t.startsWith('widget: hostile'))");
  std::ofstream(artefacts() / "hostile.json") << log.dump(1);
  const std::string text = log.dump();
  EXPECT_NE(text.find("hostile handlers: none"), std::string::npos) << text;
  EXPECT_NE(text.find("hostile top window: SecurityError"), std::string::npos) << text;
  EXPECT_EQ(text.find("answered \\\"granted\\\""), std::string::npos) << text;
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(notifications().shown().empty()) << json(notifications().calls()).dump();
  EXPECT_EQ(pageIDs(), 0u);
  EXPECT_EQ(probe().state().value("modal", json()), json());
  EXPECT_EQ(probe().tree()["windows"].size(), windowsBefore);
  EXPECT_EQ(browserLog(), browserBefore);
  EXPECT_EQ(snapshot(), before);
  const std::string service = [&] {
    std::ifstream in(artefacts() / "service.log");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }();
  EXPECT_EQ(service.find("/away?report"), std::string::npos);

  // The page's own bridge with malformed bodies, one nested far past any bound:
  // dropped, and the app lives on.
  page(
      "{ const h = window.webkit.messageHandlers.holmvikNotify; let deep = 'x';"
      "for (let i = 0; i < 30000; i += 1) { deep = [deep]; }"
      "for (const body of [{ kind: 'SHOW', id: 'm1' }, { kind: 'show' }, { kind: 'close' },"
      "  { kind: 7 }, [], 'show', null, { kind: 'show', id: 'm2', title: deep }]) {"
      "  try { h.postMessage(body); } catch (e) {} } } true");
  EXPECT_EQ(page("1 + 1"), 2);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(notifications().shown().empty()) << json(notifications().calls()).dump();

  // A thousand notifications at once: the page and the app keep answering, the
  // desktop gets the first burst of them and then about one a second, and none
  // is withdrawn: only the page or the user takes one away.
  const auto flooded = std::chrono::steady_clock::now();
  page("for (let i = 0; i < 1000; i += 1) { new Notification('Flood ' + i, { body: 'b' }); } true");
  EXPECT_EQ(probe().state().value("screen", ""), "web");
  EXPECT_EQ(page("document.getElementById('account')?.textContent ?? null"),
            "Signed in as ada@acme.example");
  const auto answered = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitFor(
      [&] {
        const json c = counts();
        return notifications().live().size() >= kBurst &&
               c.value("identifiers", 0) == static_cast<int>(notifications().live().size());
      },
      60s))
      << notifications().live().size() << " " << counts().dump();
  // The loop ran in one turn of the page: what came later is a second's room each.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - flooded)
          .count();
  EXPECT_LE(notifications().live().size(), kBurst + static_cast<std::size_t>(seconds) + 1);
  for (const auto& call : notifications().shown()) {
    EXPECT_NE(call.value("summary", ""), "Flood 999") << "the loop's end is dropped";
  }
  std::cout << "flood: the probe answered after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(answered - flooded).count()
            << " ms; " << notifications().shown().size() << " Notify calls, "
            << notifications().live().size() << " live" << std::endl;
  for (const auto& call : notifications().calls()) {
    EXPECT_NE(call.value("method", ""), "CloseNotification") << call.dump();
  }
  const json settled = counts();
  const auto live = static_cast<int>(notifications().live().size());
  EXPECT_EQ(settled["app"].value("pageIDs", 0), live) << settled.dump();
  EXPECT_EQ(settled.value("onServer", 0), live) << settled.dump();
}

// Under Wayland (weston): the start flow through the probe, then a click on
// a notification, whose activation token comes first and presents the window.
TEST_F(Notifications, WaylandClickPresentsTheWindowWithTheServersToken) {
  if (!VirtualDisplay::waylandRequested()) GTEST_SKIP() << "runs as wayland.Notifications";
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  const std::uint32_t id = showClickable("wayland");
  ASSERT_NE(id, 0u);
  window("close");
  EXPECT_TRUE(waitFor([&] { return !window().value("visible", true); })) << window().dump();
  notifications().invokeAction(id);
  EXPECT_TRUE(waitFor([&] { return window().value("visible", false); })) << window().dump();
  EXPECT_TRUE(waitFor([&] { return page("window.clicks.onclick") == 1; }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(page("window.clicks"), json({{"listener", 1}, {"onclick", 1}}));
  const json presented = window();
  EXPECT_EQ(presented["token"], "holmvik-e2e-click-" + std::to_string(id)) << presented.dump();
  // The window is in front and has the keyboard. Weston gives any window that shows
  // the keyboard, so this does not show that the token was needed; the token above
  // shows that it was handed over.
  EXPECT_TRUE(waitFor([&] { return window().value("active", false); })) << window().dump();
}

}  // namespace
}  // namespace holmvik::e2e
