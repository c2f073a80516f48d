#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/MainWindowController.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/DesktopSignIn.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Settings.h"
#include "MacCore/Texts.h"

namespace holmvik {
namespace {

using platform::LayoutDirection;
using Key = Wording::Key;

// Hosts under the service domain of this build.
const Company acme{"Acme", "acme." + settings().serviceDomain};
const Company globex{"Globex", "globex." + settings().serviceDomain};

// Answers every request with one canned result and records the requests.
class CannedTransport final : public HttpTransport {
 public:
  explicit CannedTransport(HttpResult result) : result_(std::move(result)) {}
  HttpResult send(const HttpRequest& request) override {
    requests.push_back(request);
    return result_;
  }
  std::vector<HttpRequest> requests;

 private:
  HttpResult result_;
};

class MainWindowControllerTest : public ::testing::Test {
 protected:
  void make(std::vector<std::string> languages = {"en"}) {
    wording = Wording(languages);
    controller =
        MainWindowController::make(platform, wording, notifier, defaults, answerCache, state);
    controller->lookupCompany = [this](const std::string& email) {
      looked.push_back(email);
      return answer;
    };
    controller->warmUpLookup = [this] { ++warmUps; };
  }

  fake::FakeWindow& window() { return *platform.lastWindow(); }
  StartModel& start() { return *controller->start(); }
  void pump() { platform.dispatcher().runUntilIdle(); }

  // Types the e-mail and continues, as the start view does.
  void submit(const std::string& email) {
    start().setEmail(email);
    start().submitEmail();
  }

  // Launches at the sign-in step for acme, as after a found lookup.
  void atSignInStep() {
    make();
    controller->launch();
    answer = CompanyLookup::Found{acme};
    submit("ann@acme.example");
    pump();
    ASSERT_EQ(start().signInCompany(), acme);
  }

  // Starts a sign-in and answers its browser session with `callback`.
  void signInWith(const std::string& callbackQuery) {
    start().signIn();
    pump();
    ASSERT_NE(platform.lastSession(), nullptr);
    ASSERT_TRUE(platform.lastSession()->complete(DesktopSignIn::callbackScheme() + "://auth-done?" +
                                                 callbackQuery));
    pump();
  }

  fake::FakePlatform platform;
  std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
  // Tests replace the lookup, so nothing is ever written here.
  std::filesystem::path answerCache =
      std::filesystem::temp_directory_path() / "holmvik-unit-unused" / "answers.json";
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  // Kept in memory: no test here reads it across runs.
  std::shared_ptr<LocalState> state = std::make_shared<LocalState>(std::filesystem::path());
  Wording wording{std::vector<std::string>{"en"}};
  std::shared_ptr<MainWindowController> controller;
  CompanyLookup::Answer answer = CompanyLookup::NotSetUp{};
  std::vector<std::string> looked;
  int warmUps = 0;
};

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
  EXPECT_EQ(window().contentChanges, 0u);
}

TEST_F(MainWindowControllerTest, ClosingHidesTheWindowAndKeepsItsScreen) {
  make();
  window().show();
  controller->launch();
  EXPECT_EQ(window().requestClose(), false);
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(window().showsStart());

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
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().webView(), controller->web()->webView());
  EXPECT_EQ(window().title(), "Acme");
  const auto webView = platform.lastWebView();
  ASSERT_EQ(webView->loads.size(), 1u);
  EXPECT_EQ(webView->loads[0].url.rfind(ServerAddress::company(acme.host), 0), 0u);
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
    defaults = std::make_shared<MemoryDefaultsStore>();
    make({"de"});
    controller->launch();
    answer = c.answer;
    looked.clear();
    start().setError("earlier error");
    submit(" Ann@ACME.example ");

    // While the lookup is off the main thread the model is busy.
    platform.dispatcher().runPosted();
    EXPECT_TRUE(start().busy()) << c.name;
    EXPECT_TRUE(looked.empty()) << c.name;

    pump();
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

TEST_F(MainWindowControllerTest, TwoSignInPressesInOneTurnOpenOneBrowserSession) {
  atSignInStep();
  start().signIn();
  start().signIn();
  pump();
  ASSERT_EQ(platform.sessions.size(), 1u);
  ASSERT_TRUE(platform.lastSession()->fail(platform::WebAuthenticationError::cancelledLogin));
  pump();
  EXPECT_FALSE(start().busy());
  EXPECT_EQ(start().running(), 0u);
  EXPECT_EQ(controller->signIn(), nullptr);
}

TEST_F(MainWindowControllerTest, FoundCompanyIsRememberedBeforeAnySignIn) {
  atSignInStep();
  EXPECT_TRUE(platform.sessions.empty());
  // The next start goes straight to the workspace.
  controller.reset();
  make();
  controller->launch();
  pump();
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().title(), "Acme");
}

TEST_F(MainWindowControllerTest, SignInRunsForTheRememberedCompanyOverTheWindow) {
  atSignInStep();
  platform.workspace().name = "Ann's Laptop";
  start().setError("old");
  start().signIn();
  pump();
  EXPECT_TRUE(start().busy());
  EXPECT_EQ(start().error(), std::nullopt);
  ASSERT_NE(controller->signIn(), nullptr);
  const auto session = platform.lastSession();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->anchor, controller->window());
  EXPECT_EQ(session->request.url.rfind(
                ServerAddress::company(acme.host) + "/api/mobile/v1/auth/start", 0),
            0u);
  EXPECT_NE(session->request.url.find("device_name=Ann"), std::string::npos);
}

TEST_F(MainWindowControllerTest, CancelledAndRefusedSignInsStayOnTheSignInStep) {
  const struct {
    const char* name;
    std::optional<std::string> callback;  // none: the user closes the browser sheet
    std::optional<std::string> reason;
  } cases[] = {
      {"cancelled", std::nullopt, std::nullopt},
      {"refused", "error=wrong_account", "wrong_account"},
  };
  for (const auto& c : cases) {
    defaults = std::make_shared<MemoryDefaultsStore>();
    atSignInStep();
    if (c.callback) {
      signInWith(*c.callback);
    } else {
      start().signIn();
      pump();
      platform.lastSession()->fail(platform::WebAuthenticationError::cancelledLogin);
      pump();
    }
    EXPECT_FALSE(start().busy()) << c.name;
    EXPECT_EQ(controller->signIn(), nullptr) << c.name;
    EXPECT_EQ(start().signInCompany(), acme) << c.name;
    EXPECT_TRUE(window().showsStart()) << c.name;
    EXPECT_EQ(controller->web(), nullptr) << c.name;
    if (c.reason) {
      EXPECT_EQ(start().error(), wording.refusal(*c.reason)) << c.name;
    } else {
      EXPECT_EQ(start().error(), std::nullopt) << c.name;
    }
  }
}

TEST_F(MainWindowControllerTest, SignedInShowsTheWorkspaceFresh) {
  atSignInStep();
  HttpResponse redeemed;
  redeemed.status = 200;
  redeemed.headers = {{"Set-Cookie", "session=s1; Path=/; Secure; HttpOnly"}};
  auto transport = std::make_shared<CannedTransport>(redeemed);
  controller->signInTransport = transport;
  signInWith("code=one-time");

  ASSERT_EQ(transport->requests.size(), 1u);
  ASSERT_NE(controller->web(), nullptr);
  EXPECT_EQ(window().webView(), controller->web()->webView());
  EXPECT_EQ(window().title(), "Acme");
  EXPECT_EQ(platform.lastWebView()->loads.size(), 1u);
  EXPECT_EQ(platform.defaultDataStore().cookies.size(), 1u);
  EXPECT_FALSE(start().busy());
  EXPECT_EQ(controller->signIn(), nullptr);
}

TEST_F(MainWindowControllerTest, SignInWithoutRememberedCompanyDoesNothing) {
  make();
  controller->launch();
  start().signIn();
  pump();
  EXPECT_TRUE(platform.sessions.empty());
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
  controller->showWeb(Company{"Acme Renamed", acme.host}, WebController::Load::once);
  pump();
  EXPECT_EQ(controller->web(), first);
  EXPECT_EQ(webView->loads.size(), 1u) << "not fresh and already opened: no second load";
  EXPECT_EQ(window().title(), "Acme Renamed");
  EXPECT_EQ(window().webView(), webView);

  controller->showWeb(acme, WebController::Load::fresh);
  pump();
  EXPECT_EQ(controller->web(), first);
  EXPECT_EQ(webView->loads.size(), 2u);

  controller->showWeb(globex, WebController::Load::once);
  pump();
  EXPECT_NE(controller->web(), first);
  EXPECT_EQ(platform.webViews.size(), 2u);
  EXPECT_EQ(window().title(), "Globex");
}

TEST_F(MainWindowControllerTest, PageAskingForSignInShowsTheSignInStepAndKeepsTheWorkspace) {
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  start().setError("stale");
  const auto web = controller->web();
  const auto policy = platform.lastWebView()->decideAction(
      {ServerAddress::company(acme.host) + "/login", true, false});
  pump();
  EXPECT_TRUE(policy.answered());
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(window().title(), "Holmvik");
  EXPECT_EQ(start().signInCompany(), acme);
  EXPECT_EQ(start().error(), std::nullopt);
  EXPECT_EQ(controller->web(), web);
}

TEST_F(MainWindowControllerTest, ChangeCompanyShutsThePageDownAndWaitsForTheDataRemoval) {
  const struct {
    const char* name;
    bool fromMenu;  // else the start screen's "another e-mail" button
  } cases[] = {{"menu", true}, {"another e-mail", false}};
  for (const auto& c : cases) {
    defaults = std::make_shared<MemoryDefaultsStore>();
    atSignInStep();
    controller->showWeb(acme, WebController::Load::once);
    pump();
    const auto webView = platform.lastWebView();
    if (!c.fromMenu) controller->showStart();
    start().setError("old error");
    const auto removalsBefore = platform.defaultDataStore().removeAllDataCount;

    bool done = false;
    if (c.fromMenu) {
      controller->changeCompany([&done] { done = true; });
    } else {
      start().otherEmail();
    }
    pump();

    // Forgotten and shut down at once...
    EXPECT_EQ(controller->memory().company(), std::nullopt) << c.name;
    EXPECT_EQ(controller->web(), nullptr) << c.name;
    EXPECT_EQ(webView->stopCount, 1u) << c.name;
    EXPECT_EQ(webView->removeAllHandlersCount, 1u) << c.name;
    EXPECT_TRUE(webView->handlers.empty()) << c.name;
    EXPECT_EQ(webView->htmlLoads, std::vector<std::string>{""}) << c.name;
    EXPECT_EQ(platform.defaultDataStore().removeAllDataCount, removalsBefore + 1) << c.name;
    // ...but nothing is reset before the data is gone.
    EXPECT_FALSE(done) << c.name;
    EXPECT_EQ(start().signInCompany(), acme) << c.name;
    EXPECT_EQ(start().error(), "old error") << c.name;
    EXPECT_EQ(start().running(), c.fromMenu ? 0u : 1u) << c.name;

    platform.defaultDataStore().releaseRemovals();
    pump();
    EXPECT_TRUE(done || !c.fromMenu) << c.name;
    EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}}) << c.name;
    EXPECT_EQ(start().error(), std::nullopt) << c.name;
    EXPECT_FALSE(start().busy()) << c.name;
    EXPECT_EQ(start().email(), "ann@acme.example") << c.name;
    EXPECT_TRUE(window().showsStart()) << c.name;
    EXPECT_EQ(window().title(), "Holmvik") << c.name;
    EXPECT_EQ(start().running(), 0u) << c.name;
  }
}

TEST_F(MainWindowControllerTest, ChangeCompanyWithoutWorkspaceStillWipesData) {
  make();
  controller->launch();
  start().setBusy(true);
  controller->changeCompany();
  EXPECT_EQ(platform.defaultDataStore().removeAllDataCount, 1u);
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_FALSE(start().busy());
  EXPECT_TRUE(window().showsStart());
}

TEST_F(MainWindowControllerTest, WorkOfAGoneControllerChangesNothing) {
  make();
  controller->launch();
  answer = CompanyLookup::Found{acme};
  submit("ann@acme.example");
  platform.dispatcher().runPosted();
  const auto model = controller->start();
  controller.reset();
  pump();
  EXPECT_EQ(model->signInCompany(), std::nullopt);
  EXPECT_EQ(AppMemory(defaults).company(), std::nullopt);
  EXPECT_EQ(model->running(), 0u);
}

// "Change company…" while a lookup is off the main thread: the screen is open
// again and the next Continue looks the new address up. The user's newer
// lookup wins whichever answer comes first: the one left behind is dropped,
// and never ends the new one.
TEST_F(MainWindowControllerTest, ContinueAfterAChangeOfCompanyDuringALookupLooksUpAgain) {
  for (const bool oldFirst : {true, false}) {
    SCOPED_TRACE(oldFirst ? "the old answer first" : "the old answer last");
    defaults = std::make_shared<MemoryDefaultsStore>();
    looked.clear();
    make();
    controller->lookupCompany = [this](const std::string& email) {
      looked.push_back(email);
      return CompanyLookup::Answer{CompanyLookup::Found{email[0] == 'a' ? acme : globex}};
    };
    controller->launch();
    submit("ann@acme.example");
    platform.dispatcher().runPosted();
    ASSERT_TRUE(start().busy());

    controller->changeCompany();
    platform.defaultDataStore().releaseRemovals();
    platform.dispatcher().runPosted();
    EXPECT_FALSE(start().busy());
    EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});

    submit("bob@globex.example");
    platform.dispatcher().runPosted();
    EXPECT_TRUE(start().busy());

    if (oldFirst) {
      platform.dispatcher().runBackground();
      ASSERT_TRUE(platform.dispatcher().runOne());
      EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
      EXPECT_EQ(controller->memory().company(), std::nullopt);
      EXPECT_TRUE(start().busy()) << "the new lookup still owns busy";
    } else {
      ASSERT_TRUE(platform.dispatcher().runNewestBackground());
      platform.dispatcher().runPosted();
      EXPECT_EQ(start().signInCompany(), globex);
    }
    pump();
    EXPECT_EQ(looked.size(), 2u);
    EXPECT_EQ(start().signInCompany(), globex);
    EXPECT_EQ(controller->memory().company(), globex);
    EXPECT_FALSE(start().busy());
    EXPECT_EQ(start().running(), 0u);
  }
}

// A full disk: the company cannot be forgotten on disk or the engine cannot
// remove the website data. The e-mail step waits until both are done; the
// start screen says why, and the change is tried again with a growing wait
// (or at once when the user asks again).
TEST_F(MainWindowControllerTest, ASignOutThatCannotFinishSaysSoAndKeepsTrying) {
  using namespace std::chrono_literals;
  atSignInStep();
  auto& store = platform.defaultDataStore();
  const std::string unfinished = Texts(wording)(Text::signOutUnfinished);
  const auto stillLeaving = [&](const char* when) {
    EXPECT_EQ(start().signInCompany(), acme) << when;
    EXPECT_EQ(start().error(), unfinished) << when;
    EXPECT_TRUE(start().busy()) << when;
    EXPECT_TRUE(window().showsStart()) << when;
    EXPECT_TRUE(controller->leaving()) << when;
    EXPECT_TRUE(state->leaving()) << when;
  };

  start().otherEmail();
  pump();
  ASSERT_EQ(store.removeAllDataCount, 1u);
  store.releaseRemovals(false);
  pump();
  stillLeaving("the data could not be removed");

  platform.dispatcher().advance(999ms);
  EXPECT_EQ(store.removeAllDataCount, 1u);
  defaults->failWrites = true;
  platform.dispatcher().advance(1ms);
  ASSERT_EQ(store.removeAllDataCount, 2u);
  store.releaseRemovals(true);
  pump();
  stillLeaving("the company could not be forgotten on disk");

  // Two seconds now; the menu does not wait for them.
  platform.dispatcher().advance(1999ms);
  EXPECT_EQ(store.removeAllDataCount, 2u);
  defaults->failWrites = false;
  controller->changeCompany();
  EXPECT_EQ(store.removeAllDataCount, 3u);
  EXPECT_EQ(platform.dispatcher().pendingTimers(), 0u);
  store.releaseRemovals(true);
  pump();
  EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
  EXPECT_EQ(start().error(), std::nullopt);
  EXPECT_FALSE(start().busy());
  EXPECT_FALSE(controller->leaving());
  EXPECT_FALSE(state->leaving());
  EXPECT_EQ(controller->memory().company(), std::nullopt);
  EXPECT_EQ(start().running(), 0u) << "the button's operation ends with the change";
  platform.dispatcher().advance(60s);
  EXPECT_EQ(store.removeAllDataCount, 3u);
}

// The app ended while a change of company was unfinished: the next start
// finishes it and shows no workspace of the company left, though the company
// is still remembered.
TEST_F(MainWindowControllerTest, ALaunchFinishesAnUnfinishedSignOutBeforeAnyWorkspace) {
  AppMemory(defaults).remember(acme);
  state->markLeaving();
  make();
  bool begun = false;
  controller->launch([&begun] { begun = true; });
  pump();
  EXPECT_TRUE(begun);
  EXPECT_TRUE(platform.webViews.empty());
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(controller->memory().company(), std::nullopt);
  ASSERT_EQ(platform.defaultDataStore().removeAllDataCount, 1u);
  platform.defaultDataStore().releaseRemovals();
  pump();
  EXPECT_FALSE(state->leaving());
  EXPECT_EQ(start().step(), StartModel::Step{StartModel::EmailStep{}});
  EXPECT_FALSE(start().busy());
}

// Behind the sign-in step the old page runs nothing: were it left running,
// its next navigation to a sign-in path would undo the sign-in. The sign-in
// then loads the workspace afresh in the same controller.
TEST_F(MainWindowControllerTest, TheOldPageIsUnloadedBehindTheSignInStepAndLoadsAfreshAfter) {
  using platform::NavigationActionPolicy;
  AppMemory(defaults).remember(acme);
  make();
  controller->launch();
  pump();
  const auto web = controller->web();
  const auto view = platform.lastWebView();
  const std::string origin = ServerAddress::company(acme.host);
  view->decideAction({origin + "/login", true, false});
  pump();
  EXPECT_TRUE(window().showsStart());
  EXPECT_EQ(view->stopCount, 1u);
  EXPECT_EQ(view->htmlLoads, std::vector<std::string>{""});
  EXPECT_EQ(view->url(), "about:blank");
  auto unload = view->decideAction({"about:blank", true, false});
  pump();
  EXPECT_EQ(unload.value(), NavigationActionPolicy::allow);

  HttpResponse redeemed;
  redeemed.status = 200;
  redeemed.headers = {{"Set-Cookie", "session=s2; Path=/; Secure; HttpOnly"}};
  controller->signInTransport = std::make_shared<CannedTransport>(redeemed);
  signInWith("code=one-time");
  EXPECT_EQ(controller->web(), web);
  EXPECT_TRUE(window().showsWeb());
  ASSERT_EQ(view->loads.size(), 2u);
  EXPECT_EQ(view->loads.back().url, origin);
}

// An engine without peer connections still gives the workspace camera and
// microphone, but no call connects: the user is told once per run, in their
// language, with a way to the browser. An engine that has them says nothing.
TEST_F(MainWindowControllerTest, CallsThatCannotConnectAreToldOncePerRunWithTheWayToTheBrowser) {
  using platform::PeerConnections;
  using platform::PermissionDecision;
  const platform::SecurityOrigin acmeOrigin{"https", acme.host, 0};
  const platform::SecurityOrigin foreign{"https", "meet.example.org", 0};
  const std::string channel = ServerAddress::company(acme.host) + "/channels/general?at=9#top";
  for (const auto peers : {PeerConnections::available, PeerConnections::unavailable}) {
    SCOPED_TRACE(peers == PeerConnections::available ? "available" : "unavailable");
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
    EXPECT_EQ(fresh.workspace().openedURLs,
              (std::vector<std::string>{channel, ServerAddress::company(acme.host)}));

    // Once per run: another company's workspace is not told again.
    main->showWeb(globex, WebController::Load::once);
    fresh.dispatcher().runUntilIdle();
    const auto other = fresh.lastWebView();
    ASSERT_NE(other, view);
    other->requestMediaCapture({"https", globex.host, 0});
    fresh.dispatcher().runUntilIdle();
    window.hideBanner();
    other->answerPeerConnections(peers);
    fresh.dispatcher().runUntilIdle();
    EXPECT_TRUE(window.banner.empty());
  }
}

}  // namespace
}  // namespace holmvik
