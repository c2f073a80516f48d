#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakePlatform.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/PanelStreak.h"
#include "HolmvikMac/WebController.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/PageTextLimits.h"

namespace holmvik {
namespace {

using platform::NavigationAction;
using platform::NavigationActionPolicy;
using platform::NavigationResponse;
using platform::NavigationResponsePolicy;
using platform::PermissionDecision;

constexpr const char* origin = "https://acme.holmvik.com";
const std::string handler{NotificationBridge::handlerName};

class WebControllerTest : public testing::Test {
 protected:
  fake::FakeWebView& view() { return *platform.lastWebView(); }
  void pump() { platform.dispatcher().runUntilIdle(); }

  fake::FakePlatform platform;
  std::shared_ptr<Notifier> notifier =
      std::make_shared<Notifier>(platform.notificationCenter(), platform.dispatcher());
  int broughtForward = 0;
  int signInRequests = 0;
  // The language is chosen once for the run: a controller made after the
  // workspace's languages changed speaks the new one.
  std::shared_ptr<WebController> makeController() {
    return WebController::make(
        platform, Company{"Acme Ltd", "acme.holmvik.com"},
        Wording(platform.workspace().preferredLanguages()), AppBuild{"1.2", "34"}, notifier,
        [this] { ++broughtForward; }, [this] { ++signInRequests; });
  }
  std::shared_ptr<WebController> controller = makeController();
};

TEST_F(WebControllerTest, ConstructionConfiguresTheViewAndLoadsNothing) {
  ASSERT_EQ(platform.webViews.size(), 1u);
  const auto& configuration = view().configuration;
  EXPECT_EQ(configuration.applicationNameForUserAgent, "Holmvik-Mac/1.2 (34)");
  EXPECT_FALSE(configuration.mediaPlaybackRequiresUserAction);
  EXPECT_TRUE(configuration.elementFullscreenEnabled);
  EXPECT_TRUE(configuration.javaScriptCanOpenWindowsAutomatically);
  EXPECT_FALSE(configuration.suspendWhenInactive);

  EXPECT_EQ(view().delegate().get(), controller.get());
  EXPECT_EQ(view().handlerNamesAdded, std::vector<std::string>{handler});
  EXPECT_TRUE(view().userScripts.empty());
  EXPECT_TRUE(view().loads.empty());
  EXPECT_FALSE(controller->opened());
}

TEST_F(WebControllerTest, OpenInstallsThePageScriptBeforeLoadingOnce) {
  platform.notificationCenter().status = platform::AuthorizationStatus::denied;
  controller->open();
  controller->open();
  EXPECT_TRUE(controller->opened());
  EXPECT_TRUE(view().loads.empty()) << "nothing loads before the permission is known";
  pump();

  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, origin);
  EXPECT_EQ(view().loads[0].timeoutSeconds, 60);
  EXPECT_EQ(view().userScripts,
            (std::vector<fake::FakeWebView::UserScript>{
                {NotificationBridge::script(NotificationBridge::Permission::denied), true}}));

  // A fresh show loads again with the permission as it is then.
  platform.notificationCenter().status = platform::AuthorizationStatus::authorized;
  controller->open(WebController::Load::fresh);
  pump();
  ASSERT_EQ(view().loads.size(), 2u);
  EXPECT_EQ(view().userScripts,
            (std::vector<fake::FakeWebView::UserScript>{
                {NotificationBridge::script(NotificationBridge::Permission::granted), true}}));
}

TEST_F(WebControllerTest, ReloadLoadsTheOriginUntilAPageIsShown) {
  controller->reload();
  ASSERT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().loads[0].url, origin);
  EXPECT_EQ(view().reloadCount, 0u);

  view().currentURL = std::string(origin) + "/projects/7";
  controller->reload();
  EXPECT_EQ(view().loads.size(), 1u);
  EXPECT_EQ(view().reloadCount, 1u);

  view().terminateWebContent();
  EXPECT_EQ(view().reloadCount, 2u);
}

TEST_F(WebControllerTest, NavigationActionsFollowThePolicy) {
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
    signInRequests = 0;
    const auto answer = view().decideAction(NavigationAction{c.url, c.mainFrame, c.download});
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
  EXPECT_EQ(platform.webViews.size(), 1u);
}

// A page calling window.open in a loop must not open a browser tab per call; the
// user's own clicks are never counted nor dropped.
TEST_F(WebControllerTest, APageOpensTheDefaultBrowserAtMostThreeTimesInTenSecondsByItself) {
  using platform::UserGesture;
  auto byPage = [](const std::string& url) {
    return NavigationAction{url, std::nullopt, false, UserGesture::absent};
  };
  for (int i = 0; i < 4; ++i)
    view().requestNewWindow(byPage("https://example.org/" + std::to_string(i)));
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
  EXPECT_EQ((std::vector<std::string>(platform.workspace().openedURLs.begin() + 3,
                                      platform.workspace().openedURLs.end())),
            (std::vector<std::string>{"https://example.org/link", "mailto:ada@example.org",
                                      "https://example.org/blank"}));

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

TEST_F(WebControllerTest, DownloadsAreNamedIntoTheDownloadsFolderAndAnnounced) {
  const auto folder = testing::TempDir() + "holmvik-downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  { std::ofstream taken(folder + "/report.pdf"); }
  platform.workspace().downloads = folder;

  const auto download = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(download);
  ASSERT_TRUE(download->hasDelegate());
  const auto destination = download->decideDestination("../../report.pdf");
  EXPECT_FALSE(destination.answered());
  pump();
  ASSERT_EQ(destination.count(), 1u);
  // The data goes to a hidden file beside the name, which it takes when whole.
  EXPECT_EQ(destination.value(), folder + "/.report 2.pdf.holmvik-partial");
  EXPECT_TRUE(std::filesystem::exists(folder + "/report 2.pdf")) << "the name is held";
  EXPECT_EQ(download->savedAs, folder + "/report 2.pdf") << "the platform lists it under its name";
  { std::ofstream(destination.value()) << "numbers"; }

  download->finish();
  EXPECT_EQ(platform.workspace().announced, std::vector<std::string>{folder + "/report 2.pdf"});
  EXPECT_EQ(platform.workspace().revealedFiles, std::vector<std::string>{folder + "/report 2.pdf"});
  std::ifstream saved(folder + "/report 2.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "numbers");
  EXPECT_FALSE(std::filesystem::exists(destination.value()));
  EXPECT_FALSE(download->hasDelegate()) << "a finished download is forgotten";
  std::filesystem::remove_all(folder);
}

TEST_F(WebControllerTest, FailedDownloadsAreToldInTheWindowInTheUsersLanguage) {
  const auto folder = testing::TempDir() + "holmvik-failed-downloads";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  platform.workspace().downloads = folder;
  platform.workspace().languages = {"de-DE"};
  controller = makeController();
  std::vector<std::string> notices;
  controller->setNoticeHandler(
      [&](const std::string& text, platform::LayoutDirection, auto) { notices.push_back(text); });

  // Failed midway: the partial file and the held name go, and the user hears of it.
  const auto failing = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(failing);
  const auto destination = failing->decideDestination("a:b.txt");
  pump();
  { std::ofstream(destination.value()) << "half"; }
  failing->fail();
  EXPECT_FALSE(failing->hasDelegate());
  EXPECT_FALSE(std::filesystem::exists(destination.value()));
  EXPECT_FALSE(std::filesystem::exists(folder + "/a-b.txt"));
  // Reported finished, but nothing was written: not a file the user can use.
  const auto empty = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(empty);
  empty->decideDestination("c.txt");
  pump();
  empty->finish();
  EXPECT_FALSE(std::filesystem::exists(folder + "/c.txt"));
  // Failed before it had a name.
  const auto early = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(early);
  early->fail();

  EXPECT_EQ(notices,
            (std::vector<std::string>{"\u2068a-b.txt\u2069 konnte nicht heruntergeladen werden",
                                      "\u2068c.txt\u2069 konnte nicht heruntergeladen werden",
                                      "Ein Download konnte nicht abgeschlossen werden"}));
  EXPECT_TRUE(platform.workspace().announced.empty());
  EXPECT_EQ(platform.panels().front(), nullptr) << "no question is asked";
  std::filesystem::remove_all(folder);
}

TEST_F(WebControllerTest, DownloadsFallBackToTheTemporaryFolder) {
  platform.workspace().downloads.reset();
  platform.workspace().temporary = "/nonexistent-holmvik-temp";

  const auto failing = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(failing);
  const auto destination = failing->decideDestination("a:b.txt");
  pump();
  EXPECT_EQ(destination.value(), "/nonexistent-holmvik-temp/a-b.txt");
  failing->fail();
  EXPECT_FALSE(failing->hasDelegate());

  // Finished before any destination was decided: nothing to announce.
  const auto early = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(early);
  early->finish();
  EXPECT_TRUE(platform.workspace().announced.empty());
  EXPECT_TRUE(platform.workspace().revealedFiles.empty());
}

TEST_F(WebControllerTest, DownloadsOfOneNameAtOnceGetTwoFiles) {
  const auto folder = testing::TempDir() + "holmvik-same-name";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  platform.workspace().downloads = folder;

  const auto first = std::make_shared<fake::FakeDownload>();
  const auto second = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(first);
  view().becomeDownload(second);
  const auto a = first->decideDestination("report.pdf");
  const auto b = second->decideDestination("report.pdf");
  pump();
  EXPECT_EQ(a.value(), folder + "/.report.pdf.holmvik-partial");
  EXPECT_EQ(b.value(), folder + "/.report 2.pdf.holmvik-partial");
  EXPECT_TRUE(std::filesystem::exists(folder + "/report 2.pdf")) << "the name is held on disk";

  // A failed download gives its name back and leaves no empty file; a later
  // download of the same name then takes it.
  second->fail();
  EXPECT_FALSE(std::filesystem::exists(folder + "/report 2.pdf"));
  const auto third = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(third);
  const auto c = third->decideDestination("report.pdf");
  pump();
  EXPECT_EQ(c.value(), folder + "/.report 2.pdf.holmvik-partial");
  std::filesystem::remove_all(folder);
}

TEST_F(WebControllerTest, WithoutAViewerOrHandlerTheUserIsToldInTheirLanguage) {
  const auto folder = testing::TempDir() + "holmvik-no-viewer";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  platform.workspace().downloads = folder;
  platform.workspace().languages = {"fr-FR"};
  controller = makeController();
  platform.workspace().fileViewer = false;
  platform.workspace().handlerForURLs = false;
  std::vector<std::string> notices;
  std::optional<platform::NoticeAction> open;
  controller->setNoticeHandler([&](const std::string& text, platform::LayoutDirection,
                                   std::optional<platform::NoticeAction> action) {
    notices.push_back(text);
    if (action) open = std::move(action);
  });

  const auto download = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(download);
  const auto destination = download->decideDestination("rapport é 1.txt");
  pump();
  { std::ofstream(destination.value()) << "a"; }
  download->finish();
  pump();
  // No file manager showed it: the toast names the file, not its path, and offers Open,
  // which hands the file to the default application by its escaped address.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back(), "Téléchargé : \u2068rapport é 1.txt\u2069");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->title, "Ouvrir");
  open->run();
  pump();
  ASSERT_EQ(platform.workspace().openedURLs.size(), 1u);
  EXPECT_EQ(platform.workspace().openedURLs.back(),
            "file://" + folder + "/rapport%20%C3%A9%201.txt");
  // No application takes it: said so, by its name.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices.back(),
            "Aucune application de cet ordinateur ne peut ouvrir \u2068rapport é 1.txt\u2069");
  platform.workspace().openedURLs.clear();
  notices.pop_back();

  controller->open();
  pump();
  const auto link = view().decideAction(NavigationAction{"mailto:ada@example.org", true, false});
  pump();
  EXPECT_EQ(link.all(), std::vector<NavigationActionPolicy>{NavigationActionPolicy::cancel})
      << "the page stays";
  EXPECT_EQ(platform.panels().front(), nullptr) << "no question is asked";
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(
      notices.back(),
      "Aucune application de cet ordinateur ne peut ouvrir \u2068mailto:ada@example.org\u2069");
  std::filesystem::remove_all(folder);
}

TEST_F(WebControllerTest, PanelsCarryTheCompanyNameAndPassTheAnswerBack) {
  auto& panels = platform.panels();
  const platform::FrameInfo foreignFrame{false, "https://example.org/"};

  const auto alert = view().alert("x", foreignFrame);
  pump();
  ASSERT_NE(panels.front(), nullptr);
  EXPECT_EQ(panels.front()->messageText, "Acme Ltd");
  EXPECT_EQ(panels.front()->informativeText, "x");
  EXPECT_FALSE(alert.answered()) << "the page waits until the panel closes";
  ASSERT_TRUE(panels.answerAlert());
  pump();
  EXPECT_EQ(alert.count(), 1u);

  const auto confirm = view().confirm("Delete?");
  pump();
  ASSERT_TRUE(panels.answerConfirm(false));
  pump();
  EXPECT_EQ(confirm.all(), std::vector<bool>{false});

  const auto prompt = view().textInput("Name?", std::nullopt);
  const auto prefilled = view().textInput("Name?", "abc");
  pump();
  ASSERT_EQ(panels.pending.size(), 2u);
  EXPECT_EQ(panels.pending[0].defaultText, "");
  EXPECT_EQ(panels.pending[1].defaultText, "abc");
  ASSERT_TRUE(panels.answerPrompt(std::string()));
  ASSERT_TRUE(panels.answerPrompt(std::nullopt));
  pump();
  EXPECT_EQ(prompt.value(), std::optional<std::string>(""));
  EXPECT_EQ(prefilled.value(), std::nullopt);

  const auto files = view().openPanel(platform::OpenPanelParameters{true, true});
  pump();
  ASSERT_NE(panels.front(), nullptr);
  EXPECT_TRUE(panels.front()->allowsMultipleSelection);
  EXPECT_TRUE(panels.front()->canChooseDirectories);
  ASSERT_TRUE(panels.answerOpenPanel(std::vector<std::string>{"/home/u/a.png", "/home/u/b.png"}));
  pump();
  EXPECT_EQ(files.value(), (std::vector<std::string>{"/home/u/a.png", "/home/u/b.png"}));
}

// A page's huge texts reach a panel cut, on a whole character; the answers are the
// user's as ever. Texts within the limits pass whole.
TEST_F(WebControllerTest, PanelsShowAPagesHugeTextsCut) {
  auto& panels = platform.panels();
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  std::string huge;
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit + 5; ++i) huge += family;
  std::string fits;
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit; ++i) fits += "e\u0301";
  std::string cut;
  for (std::size_t i = 0; i < pagetext::kPanelMessageLimit; ++i) cut += family;

  view().alert(huge);
  const auto confirm = view().confirm(fits);
  const auto prompt = view().textInput(huge, huge);
  pump();
  ASSERT_EQ(panels.pending.size(), 3u);
  EXPECT_EQ(panels.pending[0].informativeText, cut + "\u2026");
  EXPECT_EQ(panels.pending[1].informativeText, fits);
  EXPECT_EQ(panels.pending[2].informativeText, cut + "\u2026");
  EXPECT_EQ(panels.pending[2].defaultText, cut) << "the field holds no mark of its own";
  ASSERT_TRUE(panels.answerAlert());
  ASSERT_TRUE(panels.answerConfirm(true));
  ASSERT_TRUE(panels.answerPrompt(std::string("typed")));
  pump();
  EXPECT_EQ(confirm.all(), std::vector<bool>{true});
  EXPECT_EQ(prompt.value(), std::optional<std::string>("typed"));
}

// An alert() in a loop: from the third panel in a row the user is offered to stop
// the page's panels. Ticked, the page gets the cancelled answers at once, until
// its next page. Panels further apart than the gap start a new row.
TEST_F(WebControllerTest, APageShowingPanelAfterPanelCanBeStoppedUntilItsNextPage) {
  auto& panels = platform.panels();
  const auto offered = [&] { return panels.front() ? panels.front()->checkbox : std::nullopt; };
  for (int i = 0; i < 3; ++i) {
    view().alert("now and then");
    pump();
    ASSERT_NE(panels.front(), nullptr);
    EXPECT_EQ(offered(), std::nullopt) << i;
    ASSERT_TRUE(panels.answerAlert());
    pump();
    platform.dispatcher().advance(PanelStreak::gap);
  }

  view().alert("1");
  pump();
  EXPECT_EQ(offered(), std::nullopt);
  ASSERT_TRUE(panels.answerAlert());
  pump();
  view().confirm("2");
  pump();
  EXPECT_EQ(offered(), std::nullopt);
  ASSERT_TRUE(panels.answerConfirm(true));
  pump();
  const auto third = view().textInput("3", "x");
  pump();
  EXPECT_EQ(offered(), std::optional<std::string>("Don't let this page show more dialogs"));
  // Not ticked: the answer is the user's, and the next panel still shows.
  ASSERT_TRUE(panels.answerPrompt(std::string("y")));
  pump();
  EXPECT_EQ(third.value(), std::optional<std::string>("y"));
  view().alert("4");
  pump();
  ASSERT_TRUE(offered());
  ASSERT_TRUE(panels.answerAlert(true));
  pump();

  const auto alert = view().alert("5");
  const auto confirm = view().confirm("6");
  const auto prompt = view().textInput("7", "d");
  pump();
  EXPECT_TRUE(panels.pending.empty());
  EXPECT_EQ(alert.count(), 1u);
  EXPECT_EQ(confirm.all(), std::vector<bool>{false});
  EXPECT_EQ(prompt.all(), std::vector<std::optional<std::string>>{std::nullopt});

  // The next page shows its panels again, counted afresh.
  view().commitMainFrame();
  view().alert("8");
  pump();
  ASSERT_NE(panels.front(), nullptr);
  EXPECT_EQ(offered(), std::nullopt);
}

TEST_F(WebControllerTest, CameraAndMicrophoneOnlyForTheWorkspaceOrigin) {
  using platform::MediaCaptureType;
  const struct {
    platform::SecurityOrigin origin;
    MediaCaptureType type;
    PermissionDecision expected;
  } cases[] = {
      {{"https", "acme.holmvik.com", 0},
       MediaCaptureType::cameraAndMicrophone,
       PermissionDecision::grant},
      {{"https", "ACME.holmvik.com", 443}, MediaCaptureType::camera, PermissionDecision::grant},
      {{"https", "acme.holmvik.com", 0}, MediaCaptureType::microphone, PermissionDecision::grant},
      // The screen goes by the camera's rule.
      {{"https", "acme.holmvik.com", 0}, MediaCaptureType::screen, PermissionDecision::grant},
      {{"http", "acme.holmvik.com", 0},
       MediaCaptureType::cameraAndMicrophone,
       PermissionDecision::deny},
      {{"https", "meet.example.org", 0}, MediaCaptureType::camera, PermissionDecision::deny},
      {{"https", "meet.example.org", 0}, MediaCaptureType::screen, PermissionDecision::deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.scheme + "://" + c.origin.host + " " +
                 std::to_string(static_cast<int>(c.type)));
    const auto answer = view().requestMediaCapture(c.origin, {}, c.type);
    pump();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), c.expected);
  }
}

JsValue showBody(const char* id, bool requireInteraction) {
  return JsValue::Object{{"kind", "show"}, {"id", id},
                         {"title", "Hi"},  {"body", "there"},
                         {"tag", ""},      {"requireInteraction", requireInteraction}};
}

TEST_F(WebControllerTest, ScriptMessagesOnlyFromTheOwnTopLevelPage) {
  const struct {
    const char* name;
    platform::FrameInfo frame;
    std::optional<std::string> pageURL;
    bool posted;
  } cases[] = {
      {"own main frame", {true, "https://acme.holmvik.com/chat"}, std::nullopt, true},
      {"frame without URL, own page", {true, std::nullopt}, "https://acme.holmvik.com/", true},
      {"own sub-frame",
       {false, "https://acme.holmvik.com/chat"},
       "https://acme.holmvik.com/",
       false},
      {"foreign main frame", {true, "https://evil.example/"}, "https://acme.holmvik.com/", false},
      {"own host over http", {true, "http://acme.holmvik.com/"}, std::nullopt, false},
      {"no address at all", {true, std::nullopt}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.notificationCenter().added.clear();
    view().currentURL = c.pageURL;
    const auto answer = view().postMessage(handler, showBody("n1", false), c.frame);
    pump();
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), fake::ScriptAnswer{});
    EXPECT_EQ(platform.notificationCenter().added.size(), c.posted ? 1u : 0u);
  }
  EXPECT_EQ(broughtForward, 0);
}

TEST_F(WebControllerTest, ShowAndCloseReachTheNotifier) {
  const platform::FrameInfo page{true, "https://acme.holmvik.com/"};
  view().postMessage(handler, showBody("n1", true), page);
  view().postMessage(handler, JsValue::Object{{"kind", "close"}, {"id", "n9"}}, page);
  view().postMessage(handler, JsValue("not a message"), page);
  pump();
  ASSERT_EQ(platform.notificationCenter().added.size(), 1u);
  EXPECT_TRUE(platform.notificationCenter().added[0].sound);
  EXPECT_EQ(broughtForward, 1);
  EXPECT_TRUE(platform.notificationCenter().removedDelivered.empty());

  const auto closed =
      view().postMessage(handler, JsValue::Object{{"kind", "close"}, {"id", "n1"}}, page);
  pump();
  EXPECT_EQ(closed.value(), fake::ScriptAnswer{});
  EXPECT_EQ(platform.notificationCenter().removedDelivered,
            (std::vector<std::vector<std::string>>{{"n1"}}));
}

TEST_F(WebControllerTest, AskRepliesWithTheResultingPermission) {
  const struct {
    const char* name;
    bool grant;
    std::optional<std::string> error;
    const char* expected;
  } cases[] = {
      {"user allows", true, std::nullopt, "granted"},
      {"user refuses", false, std::nullopt, "denied"},
      {"request fails", false, "unavailable", "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& center = platform.notificationCenter();
    center.status = platform::AuthorizationStatus::notDetermined;
    center.grantAnswer = c.grant;
    center.errorAnswer = c.error;
    center.authorizationRequests.clear();
    const auto answer = view().postMessage(handler, JsValue::Object{{"kind", "ask"}},
                                           platform::FrameInfo{true, "https://acme.holmvik.com/"});
    pump();
    using platform::AuthorizationOption;
    ASSERT_EQ(center.authorizationRequests.size(), 1u);
    EXPECT_TRUE(
        center.authorizationRequests[0] ==
        (AuthorizationOption::alert | AuthorizationOption::sound | AuthorizationOption::badge));
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.value(), (fake::ScriptAnswer{JsValue(c.expected), std::nullopt}));
  }
}

TEST_F(WebControllerTest, ADroppedControllerIsNotKeptAliveByItsPage) {
  const std::weak_ptr<WebController> weak = controller;
  const auto pending = view().decideAction(NavigationAction{"https://example.org/", true, false});
  controller.reset();
  EXPECT_TRUE(weak.expired());
  pump();
  EXPECT_EQ(pending.all(), std::vector<NavigationActionPolicy>{NavigationActionPolicy::cancel});
  EXPECT_TRUE(platform.workspace().openedURLs.empty());
  const auto answer = view().postMessage(handler, showBody("n1", false),
                                         platform::FrameInfo{true, "https://acme.holmvik.com/"});
  EXPECT_EQ(answer.count(), 1u);
}

}  // namespace
}  // namespace holmvik
