/*
 * Checks how the controller sets up its web view, when it loads, and where each navigation ends
 * up: in the view, in the default browser, as a download, at the sign-in callback, or nowhere. The
 * test plays the engine by calling the fake view's delegate entry points, then pumps the
 * dispatcher, since decisions are answered later than they are asked. Loads, opened addresses,
 * notices and the fixture's sign-in counter show the outcome. Because these pile up, the
 * table-driven tests clear the ones they compare before each case. The last test shows that work
 * already queued still gets its answer after the controller is gone.
 */
#include "WebControllerTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace holmvik {
namespace {

TEST_F(WebControllerTest, ConstructionConfiguresTheViewAndLoadsNothing) {
  ASSERT_EQ(platform.webViews.size(), 1u);
  const auto& configuration = view().configuration;
  // The fixture's AppBuild{"1.2", "34"} supplies both numbers in this name.
  EXPECT_EQ(configuration.applicationNameForUserAgent, "Holmvik-Mac/1.2 (34)");
  EXPECT_FALSE(configuration.mediaPlaybackRequiresUserAction);
  EXPECT_TRUE(configuration.elementFullscreenEnabled);
  EXPECT_TRUE(configuration.javaScriptCanOpenWindowsAutomatically);
  EXPECT_FALSE(configuration.suspendWhenInactive);

  EXPECT_EQ(view().delegate().get(), controller.get());
  EXPECT_EQ(view().handlerNamesAdded, std::vector<std::string>{handler});
  // The page script states the notification permission, which is not known before open() asks for
  // it, so construction must not install it.
  EXPECT_TRUE(view().userScripts.empty());
  EXPECT_TRUE(view().loads.empty());
  EXPECT_FALSE(controller->opened());
}

TEST_F(WebControllerTest, OpenInstallsThePageScriptBeforeLoadingOnce) {
  // Set before open(), because the status is read on the way to the first load and written into
  // the script.
  platform.notificationCenter().status = platform::AuthorizationStatus::denied;
  controller->open();
  // A second plain open() must do nothing, even while the first is still waiting for the
  // permission; after pump() there is one load, not two.
  controller->open();
  EXPECT_TRUE(controller->opened());
  EXPECT_TRUE(view().loads.empty()) << "nothing loads before the permission is known";
  pump();

  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, origin);
  EXPECT_EQ(view().loads[0].timeoutSeconds, 60);
  // The script has to be in place before the load, or the page could read the permission too
  // early. It goes into the main frame only.
  EXPECT_EQ(view().userScripts,
            (std::vector<fake::FakeWebView::UserScript>{
                {NotificationBridge::script(NotificationBridge::Permission::denied),
                 platform::ScriptFrames::mainFrameOnly}}));

  // A fresh show loads again with the permission as it is then.
  platform.notificationCenter().status = platform::AuthorizationStatus::authorized;
  controller->open(WebController::Load::fresh);
  pump();
  ASSERT_EQ(view().loads.size(), 2u);
  // The list still holds one script: the old one saying "denied" was replaced. Had the new one
  // been added beside it, the page would run both.
  EXPECT_EQ(view().userScripts,
            (std::vector<fake::FakeWebView::UserScript>{
                {NotificationBridge::script(NotificationBridge::Permission::granted),
                 platform::ScriptFrames::mainFrameOnly}}));
}

TEST_F(WebControllerTest, ReloadLoadsTheOriginUntilAPageIsShown) {
  // The view has no current URL yet, so there is nothing to reload and the origin is loaded
  // instead.
  controller->reload();
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, origin);
  EXPECT_EQ(view().reloadCount, 0u);

  // With a page showing, reload() keeps the user on it, here /projects/7, instead of going back to
  // the origin.
  view().currentURL = std::string(origin) + "/projects/7";
  controller->reload();
  EXPECT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().reloadCount, 1u);

  // When the web content process ends, the controller reloads by itself, so the count goes from 1
  // to 2 without a call from the test.
  view().terminateWebContent();
  EXPECT_EQ(view().reloadCount, 2u);
}

TEST_F(WebControllerTest, NavigationActionsFollowThePolicy) {
  // A navigation without a target frame counts as the main frame: /login then asks for sign-in,
  // while in a sub-frame it simply loads. A foreign page is cancelled here and opened in the
  // browser, but a foreign sub-frame loads in place. A mail link leaves for its application even
  // from a sub-frame. A file address or a missing one is cancelled and goes nowhere.
  const struct {
    const char* name;
    std::optional<std::string> url;
    std::optional<bool> mainFrame;
    bool download;
    NavigationActionPolicy expected;
    bool opensBrowser;
    bool asksSignIn;
  } cases[] = {
      {"own page", "https://acme.holmvik.com/projects", true, false, NavigationActionPolicy::allow,
       false, false},
      {"foreign page", "https://example.org/", true, false, NavigationActionPolicy::cancel, true,
       false},
      {"foreign frame", "https://video.example.org/embed", false, false,
       NavigationActionPolicy::allow, false, false},
      {"mail link", "mailto:anna@acme.com", false, false, NavigationActionPolicy::cancel, true,
       false},
      {"sign-in page", "https://acme.holmvik.com/login", true, false,
       NavigationActionPolicy::cancel, false, true},
      {"sign-in in a frame", "https://acme.holmvik.com/login", false, false,
       NavigationActionPolicy::allow, false, false},
      {"no target frame is the main frame", "https://acme.holmvik.com/login", std::nullopt, false,
       NavigationActionPolicy::cancel, false, true},
      {"no target frame, foreign", "https://example.org/", std::nullopt, false,
       NavigationActionPolicy::cancel, true, false},
      {"download attribute, foreign", "https://example.org/f.zip", true, true,
       NavigationActionPolicy::download, false, false},
      {"download attribute, plain HTTP", "http://127.0.0.1:8080/f.zip", true, true,
       NavigationActionPolicy::cancel, false, false},
      {"download attribute, own host over plain HTTP", "http://acme.holmvik.com/f.zip", true, true,
       NavigationActionPolicy::cancel, false, false},
      {"no URL", std::nullopt, true, false, NavigationActionPolicy::cancel, false, false},
      {"file scheme", "file:///etc/passwd", true, false, NavigationActionPolicy::cancel, false,
       false},
  };
  std::vector<std::string> notices;
  controller->setNoticeHandler(
      [&](const std::string& text, platform::LayoutDirection, auto) { notices.push_back(text); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.workspace().openedURLs.clear();
    notices.clear();
    // The counter belongs to the fixture and would otherwise carry over from the case before.
    signInRequests = 0;
    const auto answer = view().decideAction(NavigationAction{c.url, c.mainFrame, c.download});
    // The engine must not get its decision while it is still inside the call that asks for it, so
    // the answer waits for the dispatcher.
    EXPECT_FALSE(answer.answered()) << "answered from inside the delegate call";
    pump();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), c.expected);
    EXPECT_EQ(platform.workspace().openedURLs,
              c.opensBrowser ? std::vector<std::string>{*c.url} : std::vector<std::string>{});
    EXPECT_EQ(signInRequests, c.asksSignIn ? 1 : 0);
    // A refused download is told, with its address.
    const bool refused = c.download && c.expected == NavigationActionPolicy::cancel;
    ASSERT_EQ(notices.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_EQ(notices[0], "A download was blocked because its connection is not secure: \u2068" +
                                *c.url + "\u2069");
    }
  }
}

TEST_F(WebControllerTest, ResponsesWithAttachmentsOrUnshowableTypesDownload) {
  constexpr const char* secure = "https://example.org/file";
  constexpr const char* plain = "http://127.0.0.1:8080/file";
  // The disposition is read without regard to case and only for HTTP responses, so the blob marked
  // "attachment" is still shown. A type the view cannot show is downloaded even when marked
  // "inline". Over plain HTTP, whatever would have been a download is cancelled instead.
  const struct {
    bool http;
    std::optional<std::string> disposition;
    bool canShow;
    const char* url;
    NavigationResponsePolicy expected;
  } cases[] = {
      {true, std::nullopt, true, secure, NavigationResponsePolicy::allow},
      {true, std::nullopt, false, secure, NavigationResponsePolicy::download},
      {true, "attachment; filename=\"report.pdf\"", true, secure,
       NavigationResponsePolicy::download},
      {true, "Attachment", true, secure, NavigationResponsePolicy::download},
      {true, "ATTACHMENT; filename=a.txt", true, secure, NavigationResponsePolicy::download},
      {true, "inline", true, secure, NavigationResponsePolicy::allow},
      {true, "inline; filename=a.bin", false, secure, NavigationResponsePolicy::download},
      {false, "attachment", true, "blob:https://acme.holmvik.com/1",
       NavigationResponsePolicy::allow},
      {false, std::nullopt, false, "blob:https://acme.holmvik.com/1",
       NavigationResponsePolicy::download},
      // A secure workspace takes no file over plain HTTP; a page over it may still show.
      {true, "attachment", true, plain, NavigationResponsePolicy::cancel},
      {true, std::nullopt, false, plain, NavigationResponsePolicy::cancel},
      {true, std::nullopt, true, plain, NavigationResponsePolicy::allow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposition.value_or("(none)") + " " + c.url);
    NavigationResponse response;
    response.isHTTP = c.http;
    // The header name is given in lower case, the form in which the controller finds it here.
    if (c.disposition) response.headers["content-disposition"] = *c.disposition;
    response.canShowMIMEType = c.canShow;
    response.url = c.url;
    const auto answer = view().decideResponse(response);
    pump();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), c.expected);
  }
}

TEST_F(WebControllerTest, NewWindowsNeverOpenASecondView) {
  // The single view takes over what a new window would have shown: an own page loads in it, a
  // foreign one goes to the browser, and a sign-in address calls the sign-in callback. A blank or
  // missing address does nothing, since there is nothing to show.
  const struct {
    std::optional<std::string> url;
    std::size_t loads;
    std::size_t opened;
    int signIn;
  } cases[] = {
      {"https://acme.holmvik.com/doc/1", 1, 0, 0},
      {"https://example.org/", 0, 1, 0},
      {"about:blank", 0, 0, 0},
      {"https://acme.holmvik.com/api/auth/sign-in", 0, 0, 1},
      {std::nullopt, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("(none)"));
    view().loads.clear();
    platform.workspace().openedURLs.clear();
    signInRequests = 0;
    view().requestNewWindow(NavigationAction{c.url, std::nullopt, false});
    pump();
    EXPECT_EQ(view().loads.size(), c.loads);
    if (c.loads) {
      EXPECT_EQ(view().loads[0].url, *c.url);
    }
    EXPECT_EQ(platform.workspace().openedURLs.size(), c.opened);
    EXPECT_EQ(signInRequests, c.signIn);
  }
  // Checked after all the cases: the only view is still the one the fixture's controller made.
  EXPECT_EQ(platform.webViews.size(), 1u);
}

// A page calling window.open in a loop must not open a browser tab per call; the
// user's own clicks are never counted nor dropped.
TEST_F(WebControllerTest, APageOpensTheDefaultBrowserAtMostThreeTimesInTenSecondsByItself) {
  using platform::UserGesture;
  // Marks the request as made without a user's click, which is what puts it under the limit.
  auto byPage = [](const std::string& url) {
    return NavigationAction{url, std::nullopt, false, UserGesture::absent};
  };
  // Four requests at the same moment: 0, 1 and 2 are opened and the fourth is dropped.
  for (int i = 0; i < 4; ++i)
    view().requestNewWindow(byPage("https://example.org/" + std::to_string(i)));
  // A scripted link in the main frame draws on the same limit as window.open, so this fifth
  // attempt is dropped too.
  const auto scripted = view().decideAction(
      NavigationAction{"https://example.org/scripted", true, false, UserGesture::absent});
  pump();
  EXPECT_EQ(platform.workspace().openedURLs,
            (std::vector<std::string>{"https://example.org/0", "https://example.org/1",
                                      "https://example.org/2"}));
  // The refused address is still not loaded in the workspace.
  EXPECT_EQ(scripted.value(), NavigationActionPolicy::cancel);

  // The user's clicks, on a link, a mail link and a target=_blank link, each
  // reach the default application and take nothing from the page's limit.
  const auto link = view().decideAction(
      NavigationAction{"https://example.org/link", true, false, UserGesture::present});
  const auto mail = view().decideAction(
      NavigationAction{"mailto:ada@example.org", true, false, UserGesture::present});
  view().requestNewWindow(
      NavigationAction{"https://example.org/blank", std::nullopt, false, UserGesture::present});
  pump();
  EXPECT_EQ(link.value(), NavigationActionPolicy::cancel);
  EXPECT_EQ(mail.value(), NavigationActionPolicy::cancel);
  ASSERT_EQ(platform.workspace().openedURLs.size(), 6u);
  // The first three entries are the page's own, so the comparison starts at the fourth.
  EXPECT_EQ((std::vector<std::string>(platform.workspace().openedURLs.begin() + 3,
                                      platform.workspace().openedURLs.end())),
            (std::vector<std::string>{"https://example.org/link", "mailto:ada@example.org",
                                      "https://example.org/blank"}));

  // The page's three openings all happened before the clock moved. At 9,999 ms they still fill the
  // limit, and one millisecond later they are exactly ten seconds old and no longer count.
  platform.dispatcher().advance(std::chrono::milliseconds(9'999));
  view().requestNewWindow(byPage("https://example.org/early"));
  pump();
  EXPECT_EQ(platform.workspace().openedURLs.size(), 6u);

  platform.dispatcher().advance(std::chrono::milliseconds(1));
  view().requestNewWindow(byPage("https://example.org/later"));
  pump();
  ASSERT_EQ(platform.workspace().openedURLs.size(), 7u);
  EXPECT_EQ(platform.workspace().openedURLs.back(), "https://example.org/later");
}

TEST_F(WebControllerTest, ADroppedControllerIsNotKeptAliveByItsPage) {
  const std::weak_ptr<WebController> weak = controller;
  // The decision is now queued but not answered, so the controller is dropped while work for it is
  // still waiting.
  const auto pending = view().decideAction(NavigationAction{"https://example.org/", true, false});
  controller.reset();
  // This must hold before pump(): neither the view nor the queued task may own the controller, or
  // it would live on after its last owner let go.
  EXPECT_TRUE(weak.expired());
  pump();
  // The engine still needs exactly one answer for each decision, so the queued task cancels the
  // navigation when it finds the controller gone, and no browser is opened.
  EXPECT_EQ(pending.all(), std::vector<NavigationActionPolicy>{NavigationActionPolicy::cancel});
  EXPECT_TRUE(platform.workspace().openedURLs.empty());
  const auto answer = view().postMessage(handler, showBody("n1", false),
                                         platform::FrameInfo{true, "https://acme.holmvik.com/"});
  // Without a controller the script is still answered, and at once, since no pump() comes before
  // this check.
  EXPECT_EQ(answer.count(), 1u);
}
}  // namespace
}  // namespace holmvik
