/*
 * Drives the main window's coordinator over the fake platform and checks what reaches the fake
 * window, its web views and the company memory. A test builds the controller with make(), calls
 * launch(), and then acts through the start model or the controller itself. Work waits on the fake
 * dispatcher, so results show only after pump(), or after runPosted() or runBackground() where a
 * state in between matters. The fixture's answer, looked and warmUps take the place of the company
 * lookup, while the defaults store is how a test gives a controller a company to remember.
 */
#include "MainWindowControllerTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HolmvikMac/WebController.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Texts.h"

namespace holmvik {
namespace {

TEST_F(MainWindowControllerTest, MakesTheMainWindowWithoutShowingIt) {
  make();
  ASSERT_EQ(platform.windows.size(), 1u);
  const auto& spec = window().spec;
  EXPECT_EQ(spec.width, 1280);
  EXPECT_EQ(spec.height, 840);
  EXPECT_EQ(spec.minWidth, 420);
  EXPECT_EQ(spec.minHeight, 560);
  EXPECT_EQ(spec.title, "Holmvik");
  EXPECT_EQ(spec.frameAutosaveName, "HolmvikMain");
  EXPECT_FALSE(window().visible);
  // Nothing has called launch() yet, so the window exists without having been given a start view
  // or a web view.
  EXPECT_EQ(window().contentChanges, 0u);
}

TEST_F(MainWindowControllerTest, ClosingHidesTheWindowAndKeepsItsScreen) {
  make();
  window().show();
  controller->launch();
  // The answer false refuses the close: the window is hidden rather than given up. That is why
  // bringForward() below can return to the same window and the platform still counts one.
  EXPECT_EQ(window().requestClose(), false);
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(window().showsStart());

  // The window is now both hidden and miniaturized, and bringForward() has to undo both.
  window().miniaturize();
  controller->bringForward();
  EXPECT_TRUE(window().visible);
  EXPECT_FALSE(window().miniaturized);
  EXPECT_EQ(window().keyAndFrontCount, 1u);
  EXPECT_EQ(platform.application().activateCount, 1u);
  EXPECT_EQ(platform.windows.size(), 1u);
  EXPECT_EQ(window().startModel(), controller->start());
}

TEST_F(MainWindowControllerTest, LaunchWithoutCompanyShowsTheEmailStepInTheLanguagesDirection) {
  const struct {
    const char* language;
    LayoutDirection direction;
  } cases[] = {{"en", LayoutDirection::leftToRight},
               {"de", LayoutDirection::leftToRight},
               {"ar", LayoutDirection::rightToLeft}};
  for (const auto& c : cases) {
    // Each round replaces the controller on the same platform, and window() follows to the newest
    // window. The web view list is shared by the rounds, so its being empty holds for all
    // languages so far.
    make({c.language});
    controller->launch();
    EXPECT_EQ(window().startDirection(), c.direction) << c.language;
    EXPECT_EQ(window().startModel(), controller->start());
    EXPECT_EQ(window().title(), "Holmvik");
    EXPECT_EQ(start().signInCompany(), std::nullopt);
    EXPECT_TRUE(platform.webViews.empty());
  }
}

TEST_F(MainWindowControllerTest, LaunchWithRememberedCompanyOpensItsWorkspaceOnce) {
  // Written to the store that make() hands to the controller, and before launch(), as if a company
  // had been found in an earlier run.
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().webView(), controller->web()->webView());
  EXPECT_EQ(window().title(), "Acme");
  const auto webView = platform.lastWebView();
  ASSERT_EQ(webView->loads.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // load must begin with the company's address, whatever path follows.
  EXPECT_EQ(webView->loads[0].url.rfind(ServerAddress::company(acme.host), 0), 0u);
  // With a company remembered, the e-mail step is skipped altogether: no lookup, no sign-in
  // session and no warm-up.
  EXPECT_TRUE(looked.empty());
  EXPECT_TRUE(platform.sessions.empty());
  EXPECT_EQ(warmUps, 0);
}

TEST_F(MainWindowControllerTest, TheLookupWarmsUpOnceInTheBackgroundOnTheFirstEdit) {
  make();
  window().show();
  controller->launch();
  pump();
  EXPECT_EQ(warmUps, 0);

  start().setEmail("a");
  EXPECT_EQ(warmUps, 0);  // never on the main thread
  EXPECT_EQ(platform.dispatcher().pendingBackground(), 1u);
  platform.dispatcher().runBackground();
  EXPECT_EQ(warmUps, 1);

  // Emptying the field and typing again does not count as another first edit, so warmUps stays at
  // 1 through three more edits and the submit.
  for (const char* typed : {"an", "", "ann@acme.example"}) start().setEmail(typed);
  start().submitEmail();
  pump();
  EXPECT_EQ(warmUps, 1);
  EXPECT_EQ(looked, std::vector<std::string>{"ann@acme.example"});
}

TEST_F(MainWindowControllerTest, EachLookupAnswerIsAppliedAndEndsIdle) {
  const struct {
    const char* name;
    CompanyLookup::Answer answer;
    std::optional<Key> error;
  } cases[] = {
      {"found", CompanyLookup::Found{acme}, std::nullopt},
      {"not set up", CompanyLookup::NotSetUp{}, Key::notSetUp},
      {"malformed", CompanyLookup::Malformed{}, Key::malformed},
      {"unreachable", CompanyLookup::Unreachable{}, Key::unreachable},
  };
  for (const auto& c : cases) {
    // The found case stores acme. With a shared store the next case would launch with a company
    // already remembered, and its check for an empty memory would fail.
    defaults = std::make_shared<MemoryDefaultsStore>();
    make({"de"});
    controller->launch();
    answer = c.answer;
    looked.clear();
    // Planted so that the outcome has to deal with it: the found case must end with no error, the
    // others with the wording of their own answer.
    start().setError("earlier error");
    submit(" Ann@ACME.example ");

    // While the lookup is off the main thread the model is busy.
    platform.dispatcher().runPosted();
    EXPECT_TRUE(start().busy()) << c.name;
    EXPECT_TRUE(looked.empty()) << c.name;

    pump();
    // The lookup gets the address exactly as typed, with its spaces and capitals; neither the
    // model nor the controller tidies it on the way.
    EXPECT_EQ(looked, std::vector<std::string>{" Ann@ACME.example "}) << c.name;
    EXPECT_FALSE(start().busy()) << c.name;
    if (c.error) {
      EXPECT_EQ(start().error(), wording(*c.error)) << c.name;
      EXPECT_EQ(start().signInCompany(), std::nullopt) << c.name;
      EXPECT_EQ(controller->memory().company(), std::nullopt) << c.name;
    } else {
      EXPECT_EQ(start().error(), std::nullopt) << c.name;
      EXPECT_EQ(start().signInCompany(), acme) << c.name;
      EXPECT_EQ(controller->memory().company(), acme) << c.name;
    }
    // running() counts operations under way, so it must be back at 0 after a failed lookup as well
    // as a found one.
    EXPECT_EQ(start().running(), 0u) << c.name;
  }
}

// Return pressed while a click is queued, or a double click: two presses in
// one turn of the main loop start one operation.
TEST_F(MainWindowControllerTest, TwoSubmitsInOneTurnStartOneLookup) {
  make();
  controller->launch();
  answer = CompanyLookup::NotSetUp{};
  submit("ann@acme.example");
  start().submitEmail();
  pump();
  EXPECT_EQ(looked.size(), 1u);
  EXPECT_FALSE(start().busy());
  EXPECT_EQ(start().running(), 0u);
}

TEST_F(MainWindowControllerTest, ShowWebReusesTheControllerForTheSameOrigin) {
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  const auto first = controller->web();
  const auto webView = platform.lastWebView();

  controller->showStart();
  // Same host, other name: the origin decides whether the web controller is kept, and the name
  // only changes the title.
  controller->showWeb(Company{"Acme Renamed", acme.host}, WebController::Load::once);
  pump();
  EXPECT_EQ(controller->web(), first);
  EXPECT_EQ(webView->loads.size(), 1u) << "not fresh and already opened: no second load";
  EXPECT_EQ(window().title(), "Acme Renamed");
  EXPECT_EQ(window().webView(), webView);

  // Load::fresh loads again even though the workspace is open, but in the same web view, so its
  // loads go from 1 to 2.
  controller->showWeb(acme, WebController::Load::fresh);
  pump();
  EXPECT_EQ(controller->web(), first);
  EXPECT_EQ(webView->loads.size(), 2u);

  // Another host is another origin: the controller is replaced and a second web view is made.
  controller->showWeb(globex, WebController::Load::once);
  pump();
  EXPECT_NE(controller->web(), first);
  EXPECT_EQ(platform.webViews.size(), 2u);
  EXPECT_EQ(window().title(), "Globex");
}

TEST_F(MainWindowControllerTest, WorkOfAGoneControllerChangesNothing) {
  make();
  controller->launch();
  answer = CompanyLookup::Found{acme};
  submit("ann@acme.example");
  // Runs only what was posted to the main loop, which leaves the lookup still to come when the
  // controller is destroyed below.
  platform.dispatcher().runPosted();
  // Taken before reset(), because the checks need the model after its controller has gone.
  const auto model = controller->start();
  controller.reset();
  pump();
  EXPECT_EQ(model->signInCompany(), std::nullopt);
  EXPECT_EQ(AppMemory(defaults).company(), std::nullopt);
  // The found answer is dropped, yet the operation is still counted as ended.
  EXPECT_EQ(model->running(), 0u);
}

// An engine without peer connections still gives the workspace camera and
// microphone, but no call connects: the user is told once per run, in their
// language, with a way to the browser. An engine that has them says nothing.
TEST_F(MainWindowControllerTest, CallsThatCannotConnectAreToldOncePerRunWithTheWayToTheBrowser) {
  using platform::PeerConnections;
  using platform::PermissionDecision;
  const platform::SecurityOrigin acmeOrigin{"https", acme.host, 0};
  const platform::SecurityOrigin foreign{"https", "meet.example.org", 0};
  // The query and the fragment are there to show that the browser gets the page's full address,
  // not just its path.
  const std::string channel = ServerAddress::company(acme.host) + "/channels/general?at=9#top";
  for (const auto peers : {PeerConnections::available, PeerConnections::unavailable}) {
    SCOPED_TRACE(peers == PeerConnections::available ? "available" : "unavailable");
    // Each round is a run of its own, since the message comes once per run. The platform and store
    // are therefore new, and the controller is built directly instead of by make(), which uses the
    // fixture's.
    fake::FakePlatform fresh;
    auto store = std::make_shared<MemoryDefaultsStore>();
    AppMemory(store).remember(acme);
    const auto main = MainWindowController::make(
        fresh, Wording({"de"}),
        std::make_shared<Notifier>(fresh.notificationCenter(), fresh.dispatcher()), store,
        answerCache, std::make_shared<LocalState>(std::filesystem::path()));
    main->launch();
    fresh.dispatcher().runUntilIdle();
    auto view = fresh.lastWebView();
    ASSERT_NE(view, nullptr);
    view->currentURL = channel;
    auto& window = *fresh.lastWindow();

    // A refused origin asks nothing about calls, granted nothing or short of a camera.
    const auto refused = view->requestMediaCapture(foreign);
    view->mediaCaptureDeviceMissing(foreign);
    fresh.dispatcher().runUntilIdle();
    EXPECT_EQ(refused.value(), PermissionDecision::deny);
    EXPECT_TRUE(view->peerQuestions.empty());
    // The workspace's call that found no camera is a call that cannot work here either.
    view->mediaCaptureDeviceMissing(acmeOrigin);
    ASSERT_EQ(view->peerQuestions.size(), 1u);
    view->answerPeerConnections(peers);
    fresh.dispatcher().runUntilIdle();

    // Two more calls after the first answer. The capture is granted whatever the engine can do:
    // missing peer connections lead to a message, never to a denial.
    for (int round = 0; round < 2; ++round) {
      const auto granted = view->requestMediaCapture(acmeOrigin);
      fresh.dispatcher().runUntilIdle();
      EXPECT_EQ(granted.value(), PermissionDecision::grant) << "the grant rule holds";
      ASSERT_EQ(view->peerQuestions.size(), 1u);
      view->answerPeerConnections(peers);
      fresh.dispatcher().runUntilIdle();
    }
    if (peers == PeerConnections::available) {
      EXPECT_TRUE(window.banner.empty());
      continue;
    }
    // A state that lasts: in the bar above the page, not a passing toast.
    const Texts german(Wording({"de"}));
    EXPECT_TRUE(window.notices.empty());
    ASSERT_EQ(window.banner, german(Text::callsUnavailable));
    ASSERT_TRUE(window.bannerAction.has_value());
    EXPECT_EQ(window.bannerAction->title, "Im Browser öffnen");

    // The action opens where the workspace is; a page of another origin in
    // the view opens the workspace's origin instead.
    window.bannerAction->run();
    view->currentURL = "https://example.org/elsewhere";
    main->openInBrowser();
    fresh.dispatcher().runUntilIdle();
    // The action ran while the channel was in view, so the first entry is its full address.
    // openInBrowser() ran with example.org in view, so the second is the company's address alone.
    EXPECT_EQ(fresh.workspace().openedURLs,
              (std::vector<std::string>{channel, ServerAddress::company(acme.host)}));

    // Once per run: another company's workspace is not told again.
    main->showWeb(globex, WebController::Load::once);
    fresh.dispatcher().runUntilIdle();
    const auto other = fresh.lastWebView();
    ASSERT_NE(other, view);
    other->requestMediaCapture({"https", globex.host, 0});
    fresh.dispatcher().runUntilIdle();
    // Clears the banner left from acme's workspace, so that an empty banner after the next answer
    // proves that this answer raised none.
    window.hideBanner();
    other->answerPeerConnections(peers);
    fresh.dispatcher().runUntilIdle();
    EXPECT_TRUE(window.banner.empty());
  }
}
}  // namespace
}  // namespace holmvik
