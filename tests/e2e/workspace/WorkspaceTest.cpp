// The workspace as users run it: the real app, signed in to the demo workspace through
// the stand-in browser, read through the test probe.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::uintmax_t kBigFileSize = std::uintmax_t{4} * 1024 * 1024;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Group and others may do nothing at all.
bool privateMode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) == 0;
}

class Workspace : public E2eTest {
 protected:
  void signIn(const std::string& language = "en") {
    AppOptions options;
    options.language = language;
    startAndSignIn(options);
  }

  std::string serviceLog() const { return readAll(artefacts() / "service.log"); }
  std::string widgetOrigin() const {
    return "https://widgets.localhost:" + std::to_string(servicePort());
  }
};

TEST_F(Workspace, SameNameDownloadsGetTwoFullFilesAndNothingIsOpenToOthers) {
  const fs::path downloads = home().home() / "Downloads";
  ASSERT_FALSE(fs::exists(downloads));
  signIn();
  ASSERT_FALSE(HasFatalFailure());

  // Two downloads of one name at once: each gets a file of its own, in full.
  EXPECT_EQ(probe().eval("document.getElementById('download-big').click();"
                         "setTimeout(() => document.getElementById('download-big').click(), 200);"
                         "true"),
            true);
  const fs::path first = downloads / "big.bin";
  const fs::path second = downloads / "big 2.bin";
  const auto listing = [&] {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(downloads, error)) {
      names += entry.path().filename().string() + " (" +
               std::to_string(fs::file_size(entry.path(), error)) + ") ";
    }
    return names;
  };
  std::error_code error;
  EXPECT_TRUE(waitFor(
      [&] {
        return fs::file_size(first, error) == kBigFileSize &&
               fs::file_size(second, error) == kBigFileSize;
      },
      60s))
      << listing();
  const std::string content = readAll(first);
  EXPECT_EQ(content.size(), kBigFileSize);
  EXPECT_EQ(content.substr(0, 3), "abc");
  EXPECT_TRUE(content == readAll(second)) << listing();
  // The missing Downloads folder was made, for the user only.
  EXPECT_TRUE(privateMode(downloads));
  // This session has no file manager and nothing that opens folders: the window
  // names the file in a toast that asks nothing (the later one replaces the
  // earlier), and lists both.
  EXPECT_TRUE(waitFor([&] {
    const json state = probe().state();
    const std::string toast = state.value("toast", "");
    return state["downloads"].size() == 2 &&
           (toast == "Downloaded \u2068" + first.filename().string() + "\u2069" ||
            toast == "Downloaded \u2068" + second.filename().string() + "\u2069");
  })) << probe().state().dump();
  EXPECT_TRUE(probe().state()["modal"].is_null());

  // The web engine's folders hold the session: nobody else may enter them, so
  // nothing the engine keeps inside can be read by others.
  for (const fs::path& folder :
       {home().data() / "holmvik", home().data() / "holmvik" / "webkit", home().cache() / "holmvik",
        home().cache() / "holmvik" / "webkit"}) {
    EXPECT_TRUE(privateMode(folder)) << folder;
  }
  const fs::path cookies = home().data() / "holmvik" / "webkit" / "cookies.sqlite";
  ASSERT_TRUE(fs::exists(cookies));
  EXPECT_TRUE(privateMode(cookies));
}

TEST_F(Workspace, RefusedTopFrameNavigationsNeverReachTheForeignSite) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  // The partner widget loads in place, in its frame.
  ASSERT_TRUE(waitFor([&] {
    return serviceLog().find("widget host: GET /widget") != std::string::npos;
  })) << serviceLog();

  const std::string away = widgetOrigin() + "/away";
  probe().eval("location.href = '" + away + "'; true");
  ASSERT_TRUE(waitFor([&] {
    return browserLog().find("open " + away + "\n") != std::string::npos;
  })) << browserLog();
  probe().eval("document.getElementById('partner-form').submit(); true");
  ASSERT_TRUE(waitFor([&] {
    const std::string log = browserLog();
    return log.find("open " + away) != log.rfind("open " + away);
  })) << browserLog();

  // Given time to arrive, nothing did; the page stayed.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(serviceLog().find("widget host: GET /away"), std::string::npos) << serviceLog();
  EXPECT_EQ(serviceLog().find("widget host: POST /away"), std::string::npos) << serviceLog();
  EXPECT_EQ(probe().eval("document.getElementById('account')?.textContent ?? null"),
            "Signed in as ada@acme.example");
}

// With no mail client, a mailto: link is explained in the user's language, in a
// toast, and the page stays.
TEST_F(Workspace, ALinkNothingCanOpenIsExplainedInTheUsersLanguage) {
  signIn("de");
  ASSERT_FALSE(HasFatalFailure());
  probe().eval("document.getElementById('mail-link').click(); true");
  const std::string text =
      "Kein Programm auf diesem Computer kann \u2068mailto:help@example.com\u2069 öffnen";
  ASSERT_TRUE(waitFor([&] { return probe().state().value("toast", "") == text; }))
      << probe().state().dump();
  EXPECT_TRUE(probe().state()["modal"].is_null()) << "a toast, not a dialog";
  EXPECT_EQ(probe().eval("document.getElementById('account')?.textContent ?? null"),
            "Signed in as ada@acme.example");
}

// Changing the company lets go of the old company's page: nothing keeps its web
// view, its process or its memory once the start screen is back, and the page's
// menu entries go with it.
TEST_F(Workspace, ChangeCompanyLetsGoOfTheOldPage) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(probe().call({{"cmd", "webviews"}})["alive"], 1);
  // Zoom, find and print act on the page, so the menus offer them only with one.
  const auto offered = [&](const char* action) {
    return probe()
        .call({{"cmd", "action"}, {"name", action}, {"query", true}})
        .value("enabled", false);
  };
  for (const char* action : {"find", "print", "zoom-in", "zoom-out", "zoom-reset"}) {
    EXPECT_TRUE(offered(action)) << action;
  }
  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "change-company"}})["ok"], true);
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
  json views;
  EXPECT_TRUE(waitFor([&] {
    views = probe().call({{"cmd", "webviews"}});
    return views["alive"] == 0;
  })) << views.dump();
  EXPECT_EQ(views["shown"], 1) << views.dump();
  for (const char* action : {"find", "print", "zoom-in", "zoom-out", "zoom-reset"}) {
    EXPECT_FALSE(offered(action)) << action;
  }
}

// A notification that asks for interaction sounds, but is not critical: critical
// ones would pass do-not-disturb and never expire.
TEST_F(Workspace, UrgentNotificationsOnlyAddTheSound) {
  signIn();
  ASSERT_FALSE(HasFatalFailure());
  probe().eval(
      "Notification.requestPermission().then(() => new Notification('Due now', "
      "{ body: 'Sign the form', requireInteraction: true })); true");
  json shown;
  ASSERT_TRUE(waitFor([&] {
    for (const auto& call : notifications().shown()) {
      if (call.value("summary", "") == "Due now") shown = call;
    }
    return !shown.is_null();
  })) << json(notifications().calls()).dump();
  EXPECT_EQ(shown["body"], "Sign the form");
  EXPECT_TRUE(shown["hints"].contains("sound-name")) << shown.dump();
  EXPECT_FALSE(shown["hints"].contains("urgency")) << shown.dump();
}

// Quit while a lookup waits on a frozen service: the process ends at once and a launch
// right after it shows the window.
TEST_F(Workspace, QuitWhileTheServiceIsFrozenEndsAtOnce) {
  startService();
  startApp();
  ASSERT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
  suspendService();
  // A frozen service would not end at the test's end.
  struct Resume {
    LocalService& service;
    ~Resume() { service.resume(); }
  } resume{service()};
  ASSERT_TRUE(focusApp());
  ASSERT_TRUE(desktop().key("ctrl+a"));
  ASSERT_TRUE(desktop().type("ada@acme.example"));
  ASSERT_TRUE(desktop().key("Return"));
  // The lookup is under way.
  std::this_thread::sleep_for(1s);

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(quitApp()) << "the app did not end";
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - asked);
  std::cout << "quit with a frozen service took " << took.count() << " ms" << std::endl;
  // A hang guard, not a speed claim.
  EXPECT_LT(took, 3s);

  startApp();
  EXPECT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
}

}  // namespace
}  // namespace holmvik::e2e
