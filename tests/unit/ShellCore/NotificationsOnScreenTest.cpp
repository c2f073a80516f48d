/*
 * Covers a list of desktop notifications that outlasts the run. A run records what it shows and
 * what is closed, then writes the list with save; a later object on the same file takes back the
 * ids that match both a server name and a tag such as "page". Taking removes the entries, and
 * after another save they are gone from disk as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShellCore/NotificationsOnScreen.h"

// What one run leaves on the desktop, the next run can still withdraw, and
// only from the server that numbered it.

namespace holmvik::shell {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::uint32_t>;

class NotificationsOnScreenTest : public testing::Test {
 protected:
  // The process id keeps test processes running at the same time apart; leftovers under the same
  // id are removed first. The folder is not created, so save has to manage without it.
  void SetUp() override {
    folder = fs::path(testing::TempDir()) / ("holmvik-on-screen-" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path file() const { return folder / "holmvik" / "notifications"; }

  fs::path folder;
};

TEST_F(NotificationsOnScreenTest, AnEarlierRunsNotificationsAreTakenOnlyFromTheirServer) {
  const std::string server = "guid1/:1.7";
  {
    NotificationsOnScreen run(file());
    run.shown(server, 4, {"page"});
    run.shown(server, 5, {"page"});
    run.shown(server, 6, {});  // the app's own, not the page's
    run.shown("guid1/:1.9", 7, {"page"});
    run.shown(server, 8, {"page"});
    run.gone(server, 8);  // closed by the user
    EXPECT_TRUE(run.changed());
    run.save();
    EXPECT_FALSE(run.changed());
  }
  NotificationsOnScreen next(file());
  // The same :1.7 under another guid must not match: D-Bus numbers connections per bus, so the
  // name alone could mistake a different server for this one.
  EXPECT_EQ(next.takeAll("guid2/:1.7", "page"), Ids{}) << "another bus: a new login";
  EXPECT_EQ(next.takeAll(server, "page"), (Ids{4, 5}));
  EXPECT_EQ(next.takeAll(server, "page"), Ids{}) << "taken once";
  EXPECT_EQ(next.takeAll("guid1/:1.9", "page"), Ids{7});
  next.save();
  NotificationsOnScreen third(file());
  EXPECT_EQ(third.takeAll(server, "page"), Ids{});
}

TEST_F(NotificationsOnScreenTest, ADamagedOrForeignFileKeepsOnlyWhatReadsWhole) {
  // The broken ids are a letter, zero, a negative and 99999999999, past the 4294967295 a 32-bit id
  // can hold; the line with id 5 has no tag. Such a line is skipped by itself, so id 6 after them
  // is still read.
  const struct {
    const char* what;
    std::string text;
    Ids taken;
  } cases[] = {
      {"whole", "holmvik-notifications 1\ns/:1.2 3 page\ns/:1.2 4 page,other\n", {3, 4}},
      {"another format", "holmvik-notifications 2\ns/:1.2 3 page\n", {}},
      {"no header", "s/:1.2 3 page\n", {}},
      {"broken lines",
       "holmvik-notifications 1\ns/:1.2 x page\ns/:1.2 0 page\ns/:1.2 -1 page\ns/:1.2 99999999999 "
       "page\ns/:1.2 5\ns/:1.2 6 page\n",
       {6}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << c.text;
    NotificationsOnScreen read(file());
    EXPECT_EQ(read.takeAll("s/:1.2", "page"), c.taken);
  }
  // Not a regular file: read as nothing, never blocks.
  fs::remove(file());
  fs::create_directories(file());
  NotificationsOnScreen folderInstead(file());
  EXPECT_EQ(folderInstead.takeAll("s/:1.2", "page"), Ids{});
}

TEST_F(NotificationsOnScreenTest, KeepsABoundedNumberNewestFirst) {
  NotificationsOnScreen run(file());
  for (std::uint32_t id = 1; id <= NotificationsOnScreen::maxKept + 3; ++id) {
    run.shown("s/:1.2", id, {"page"});
  }
  // Ids 1 to maxKept + 3 were shown, so 1, 2 and 3 fall out and the list starts at 4, the oldest
  // one kept.
  const Ids taken = run.takeAll("s/:1.2", "page");
  ASSERT_EQ(taken.size(), NotificationsOnScreen::maxKept);
  EXPECT_EQ(taken.front(), 4u);
}

}  // namespace
}  // namespace holmvik::shell
