// Signing out on a full disk, in the real app signed in to the demo workspace: the
// app's config and data folders sit on small tmpfs disks that the test fills before
// "Change company…". The e-mail step may show only once the company is forgotten on
// disk and the website data is gone; until then the start screen says so and the
// app keeps trying. Mounting needs root (CI runs as root); elsewhere it is skipped.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "E2eTest.h"

namespace holmvik::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class FullDisk : public E2eTest {
 protected:
  void TearDown() override {
    // The disks go while the home that holds them still exists, once the app
    // no longer writes to them.
    if (appRunning()) quitApp();
    for (const auto& disk : disks_) sh("umount -l '" + disk.string() + "'");
    E2eTest::TearDown();
  }

  int sh(const std::string& script, std::string* output = nullptr) {
    std::string ignored;
    return runCommand({"/bin/sh", "-c", script}, home().environment(), 60s,
                      output ? output : &ignored);
  }

  // Puts `folder` on a small disk of its own, keeping what the session already
  // wrote there (the desktop entry, the handler list).
  void smallDisk(const fs::path& folder, const std::string& size) {
    const std::string f = folder.string();
    std::string output;
    ASSERT_EQ(sh("set -e; mv '" + f + "' '" + f + ".before'; mkdir -m 700 '" + f +
                     "'; mount -t tmpfs -o size=" + size + ",mode=0700 holmvik-e2e '" + f +
                     "'; cp -a '" + f + ".before/.' '" + f + "/'",
                 &output),
              0)
        << output;
    disks_.push_back(folder);
  }

  void fill(const fs::path& folder) {
    sh("dd if=/dev/zero of='" + (folder / "filler").string() + "' bs=64k 2>/dev/null; sync");
  }
  void makeRoom(const fs::path& folder) { fs::remove(folder / "filler"); }

  std::string errorLine() {
    const json tree = probe().tree();
    return ui::text(tree, "error").value_or("");
  }

  // The session cookies the engine keeps on disk.
  int storedCookies() {
    const fs::path db = home().data() / "holmvik" / "webkit" / "cookies.sqlite";
    if (!fs::exists(db)) return 0;
    std::string output;
    sh("python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
       "'select count(*) from moz_cookies').fetchone()[0])\" '" +
           db.string() + "'",
       &output);
    return std::atoi(output.c_str());
  }

  std::string defaultsText() {
    std::ifstream in(home().config() / "holmvik" / "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::vector<fs::path> disks_;
};

TEST_F(FullDisk, SignOutWaitsForTheDiskAndThenLeavesNothingBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  ASSERT_NO_FATAL_FAILURE(smallDisk(home().config(), "1m"));
  ASSERT_NO_FATAL_FAILURE(smallDisk(home().data(), "32m"));
  startService();
  startAndSignIn({}, /*keys=*/false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(defaultsText().find("\"company\""), std::string::npos) << defaultsText();
  ASSERT_TRUE(waitFor([&] { return storedCookies() > 0; })) << "no session cookie on disk";

  fill(home().config());
  fill(home().data());
  ASSERT_EQ(probe().call({{"cmd", "action"}, {"name", "change-company"}})["ok"], true);
  // The user is told, and the e-mail step does not show while the company or the
  // session is still on disk.
  EXPECT_TRUE(waitFor([&] { return errorLine().find("disk") != std::string::npos; }, 30s))
      << describeLastTree();
  EXPECT_FALSE(ui::visible(probe().tree(), "email"));
  EXPECT_NE(defaultsText().find("\"company\""), std::string::npos);

  makeRoom(home().config());
  makeRoom(home().data());
  EXPECT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }, 60s))
      << describeLastTree();
  EXPECT_EQ(defaultsText().find("\"company\""), std::string::npos) << defaultsText();
  ASSERT_TRUE(quitApp());
  EXPECT_EQ(storedCookies(), 0);

  // The next start opens the e-mail step, signed in nowhere.
  startApp();
  EXPECT_TRUE(waitForTree([](const json& tree) { return ui::visible(tree, "email"); }))
      << describeLastTree();
}

}  // namespace
}  // namespace holmvik::e2e
