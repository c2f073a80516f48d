/*
 * Checks what becomes of a file that a page downloads: the name it gets, where its bytes go in the
 * meantime, and how the user hears of the result. A test hands a fake download to the view, asks
 * it for a destination and pumps the dispatcher before reading the answer, because the controller
 * replies later. Where content matters, the test writes the partial file itself, in the engine's
 * place, before it calls finish() or fail(). Apart from the fallback test, the folders are real
 * ones under the test's temporary directory, so held names and leftovers can be seen on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "WebControllerTest.h"

namespace holmvik {
namespace {

TEST_F(WebControllerTest, DownloadsAreNamedIntoTheDownloadsFolderAndAnnounced) {
  const auto folder = testing::TempDir() + "holmvik-downloads";
  // A failed ASSERT returns before the closing remove_all, so an earlier run may have left files
  // here. A leftover "report 2.pdf" would change the names expected below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  { std::ofstream taken(folder + "/report.pdf"); }
  // The fixture has already built the controller, so this works only because the folder is looked
  // up when a download needs it, not at construction.
  platform.workspace().downloads = folder;

  const auto download = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(download);
  ASSERT_TRUE(download->hasDelegate());
  // Only the last part of the suggested name counts: "../../report.pdf" becomes "report.pdf"
  // inside the folder. That name is taken by the file made above, so the download gets "report
  // 2.pdf".
  const auto destination = download->decideDestination("../../report.pdf");
  EXPECT_FALSE(destination.answered());
  pump();
  ASSERT_EQ(destination.count(), 1u);
  // The data goes to a hidden file beside the name, which it takes when whole.
  EXPECT_EQ(destination.value(), folder + "/.report 2.pdf.holmvik-partial");
  EXPECT_TRUE(std::filesystem::exists(folder + "/report 2.pdf")) << "the name is held";
  EXPECT_EQ(download->savedAs, folder + "/report 2.pdf") << "the platform lists it under its name";
  { std::ofstream(destination.value()) << "numbers"; }

  // Finishing moves the written bytes from the hidden file to the held name. The announcement and
  // the reveal must both carry that final path, since the partial one is gone by then.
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
  // The wording is fixed when a controller is made, so German needs a new one. view() returns the
  // platform's last web view, which from here on is the one belonging to this controller.
  controller = makeController();
  std::vector<std::string> notices;
  controller->setNoticeHandler(
      [&](const std::string& text, platform::LayoutDirection, auto) { notices.push_back(text); });

  // Failed midway: the partial file and the held name go, and the user hears of it.
  const auto failing = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(failing);
  // The colon cannot stay in the file name and becomes a hyphen, so "a:b.txt" is held, and later
  // reported, as "a-b.txt".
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
  // The held name is an empty file on disk, so a finish without any written data must remove it
  // instead of announcing it.
  empty->finish();
  EXPECT_FALSE(std::filesystem::exists(folder + "/c.txt"));
  // Failed before it had a name.
  const auto early = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(early);
  early->fail();

  // The notices come in the order the downloads ended. U+2068 and U+2069 isolate the file name, so
  // that its writing direction cannot reorder the sentence around it. The third text names no file
  // because no destination was ever asked for. There is no pump() after the last fail(), so the
  // notice must be there when that call returns.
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
  // This folder does not exist, so no file can be created in it to hold a name.
  platform.workspace().temporary = "/nonexistent-holmvik-temp";

  const auto failing = std::make_shared<fake::FakeDownload>();
  view().becomeDownload(failing);
  const auto destination = failing->decideDestination("a:b.txt");
  pump();
  // The destination is the final name itself, without the hidden partial name used in a real
  // folder. The colon is still replaced.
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
  // Both requests are queued before either is answered, and neither download has written anything
  // yet. The second can learn that "report.pdf" is taken only from the hold made for the first.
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
  // The first download is still running and keeps "report.pdf", so the lowest free name is again
  // "report 2.pdf".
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
  // With no file manager to reveal the file, the controller has to fall back to a notice. With no
  // handler for addresses, opening the file from that notice fails as well, which brings the
  // second notice.
  platform.workspace().fileViewer = false;
  platform.workspace().handlerForURLs = false;
  std::vector<std::string> notices;
  std::optional<platform::NoticeAction> open;
  controller->setNoticeHandler([&](const std::string& text, platform::LayoutDirection,
                                   std::optional<platform::NoticeAction> action) {
    notices.push_back(text);
    // Only a notice that carries an action replaces the stored one, so a later plain notice leaves
    // the Open action in place.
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
  // Spaces become %20, and "é" becomes %C3%A9, its two bytes in UTF-8, while the slashes stay as
  // they are. The fake records the address even though it reports that nothing handles it.
  EXPECT_EQ(platform.workspace().openedURLs.back(),
            "file://" + folder + "/rapport%20%C3%A9%201.txt");
  // No application takes it: said so, by its name.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices.back(),
            "Aucune application de cet ordinateur ne peut ouvrir \u2068rapport é 1.txt\u2069");
  // Removing only the last notice keeps the download's own one, so a size of 2 further down means
  // exactly one new notice.
  platform.workspace().openedURLs.clear();
  notices.pop_back();

  controller->open();
  pump();
  const auto link = view().decideAction(NavigationAction{"mailto:ada@example.org", true, false});
  pump();
  // all() lists every answer given, so comparing it with a single element also proves that the
  // page was answered exactly once.
  EXPECT_EQ(link.all(), std::vector<NavigationActionPolicy>{NavigationActionPolicy::cancel})
      << "the page stays";
  EXPECT_EQ(platform.panels().front(), nullptr) << "no question is asked";
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(
      notices.back(),
      "Aucune application de cet ordinateur ne peut ouvrir \u2068mailto:ada@example.org\u2069");
  std::filesystem::remove_all(folder);
}
}  // namespace
}  // namespace holmvik
