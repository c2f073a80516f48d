/*
 * Takes download names through their life in a real folder: claim picks a free name and holds it
 * with an empty file, the data goes to the path partialOf gives, and complete or abandon ends the
 * claim. A name is taken if it is on disk, claimed by a running download, or has its partial file
 * on disk. The claims object keeps its own record, so a claim outlasts the loss of its file until
 * it is released.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MacCore/DownloadClaims.h"
#include "MacCore/DownloadName.h"

namespace fs = std::filesystem;
using holmvik::DownloadClaims;

namespace {

class DownloadClaimsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    folder = fs::path(testing::TempDir()) /
             ("holmvik-claims-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run may have left a folder of the same name, and its files would shift the
    // expected numbers.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  // GoogleTest builds a new fixture for each test, so no claim carries over to the next one.
  DownloadClaims claims;
};

TEST_F(DownloadClaimsTest, RunningDownloadsOfOneNameGetFilesOfTheirOwn) {
  { std::ofstream(folder / "report 2.pdf") << "kept"; }
  const auto first = claims.claim("report.pdf", folder);
  // Only the last path component counts, so this competes for the same name: "report.pdf" is
  // claimed and "report 2.pdf" is on disk, which leaves 3.
  const auto second = claims.claim("../report.pdf", folder);
  const auto third = claims.claim("report.pdf", folder);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, folder / "report.pdf");
  EXPECT_EQ(*second, folder / "report 3.pdf") << "a name on disk is skipped";
  EXPECT_EQ(*third, folder / "report 4.pdf");
  EXPECT_EQ(fs::file_size(*first), 0u) << "the file is made to hold the name";
  std::ifstream kept(folder / "report 2.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

  // The name stays taken while claimed, even if the file vanished meanwhile.
  fs::remove(*first);
  // 2 is on disk, 3 and 4 are claimed, and the first name is still claimed without its file, so 5
  // is next.
  EXPECT_EQ(*claims.claim("report.pdf", folder), folder / "report 5.pdf");
  // Release works on a name whose file is already gone, and the plain name is free again.
  claims.release(*first);
  EXPECT_EQ(*claims.claim("report.pdf", folder), folder / "report.pdf");
}

TEST_F(DownloadClaimsTest, NeverOpensAPlantedLinkOrAnUnwritableFolder) {
  // The link dangles, so a check that follows links would call the name free, and creating the
  // file through it would make the target outside the folder.
  fs::create_symlink("/nonexistent-holmvik-target", folder / "notes.txt");
  const auto claimed = claims.claim("notes.txt", folder);
  ASSERT_TRUE(claimed);
  EXPECT_EQ(*claimed, folder / "notes 2.txt");
  EXPECT_FALSE(fs::exists("/nonexistent-holmvik-target"));

  EXPECT_FALSE(claims.claim("a.txt", folder / "missing"));
}

TEST_F(DownloadClaimsTest, FilesTakeTheUmasksModeAndAbandoningRemovesOnlyAnEmptyFile) {
  // The umask belongs to the whole process, so it is put back straight after the one claim it is
  // meant for. With 022 a file asked for as 0666 comes out as 0644.
  const mode_t old = ::umask(022);
  const auto empty = claims.claim("a.txt", folder);
  ::umask(old);
  ASSERT_TRUE(empty);
  EXPECT_EQ(fs::status(*empty).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
  const auto written = claims.claim("b.txt", folder);
  { std::ofstream(*written) << "partial"; }

  // Both claims end here; only the file that is still empty is deleted.
  claims.abandon(*empty);
  claims.abandon(*written);
  EXPECT_FALSE(fs::exists(*empty));
  EXPECT_TRUE(fs::exists(*written)) << "written content is left alone";
  EXPECT_FALSE(claims.claimed(*written));
}

TEST_F(DownloadClaimsTest, DataGoesToAHiddenPartialFileThatTakesTheNameWhenComplete) {
  const auto file = claims.claim("a.txt", folder);
  ASSERT_TRUE(file);
  const auto partial = DownloadClaims::partialOf(*file);
  EXPECT_EQ(partial, folder / ".a.txt.holmvik-partial");
  { std::ofstream(partial) << "all of it"; }
  EXPECT_EQ(fs::file_size(*file), 0u) << "the final name holds no partial data";
  // The partial's content replaces the empty placeholder, the partial name disappears and the
  // claim ends.
  ASSERT_TRUE(claims.complete(*file));
  std::ifstream done(*file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(done), {}), "all of it");
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(claims.claimed(*file));

  // Nothing was written: no complete file, and the name goes.
  const auto empty = claims.claim("b.txt", folder);
  // Without a partial file, complete reports failure and also removes the placeholder, so no empty
  // file passes for a finished download.
  EXPECT_FALSE(claims.complete(*empty));
  EXPECT_FALSE(fs::exists(*empty));

  // A failed download leaves neither its partial nor its empty file.
  const auto failed = claims.claim("c.txt", folder);
  { std::ofstream(DownloadClaims::partialOf(*failed)) << "half"; }
  claims.abandon(*failed);
  EXPECT_FALSE(fs::exists(DownloadClaims::partialOf(*failed)));
  EXPECT_FALSE(fs::exists(*failed));

  // A name whose partial file is on disk is not picked.
  { std::ofstream(folder / ".r.txt.holmvik-partial") << "someone's"; }
  // "r.txt" itself is free, but its data would go into the file that is already there.
  EXPECT_EQ(*claims.claim("r.txt", folder), folder / "r 2.txt");
}

// Final names may take all 255 bytes a file name has; the partial file beside
// them must still be creatable, and two long names with the same beginning
// must not share one.
TEST_F(DownloadClaimsTest, LongNamesKeepTheirNameAndGetAPartialFileThatCanBeCreated) {
  std::string arabic, cjk;
  for (int i = 0; i < 118; ++i) arabic += "\xd8\xb3";  // 236 bytes
  for (int i = 0; i < 80; ++i) cjk += "\xe6\x96\x87";  // 240 bytes
  const std::string ascii(251, 'x');
  // The leading dot and the 16-byte suffix add 17 bytes to a name: 255 would become 272, above the
  // 255 a file name may have. The partial name therefore has to be shortened for long names, in
  // whatever script.
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"118 Arabic letters", arabic + ".pdf"},
      {"80 CJK characters", cjk + ".txt"},
      {"255 ASCII bytes", ascii + ".bin"},
      {"238 bytes, just past the marks", std::string(234, 'y') + ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With a check that calls nothing taken, unique returns its first choice. The claim has to
    // match it, so room for the partial file may not be won by shortening the final name.
    const auto expected =
        holmvik::DownloadName::unique(c.name, folder, [](const fs::path&) { return false; });
    const auto file = claims.claim(c.name, folder);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, expected) << "the final name is the one it always was";
    const auto partial = DownloadClaims::partialOf(*file);
    EXPECT_EQ(partial.parent_path(), folder);
    EXPECT_LE(partial.filename().string().size(), 255u);
    EXPECT_EQ(partial.filename().string().front(), '.');
    {
      // The inner block closes the stream, so the data is flushed to disk before complete moves
      // the file.
      std::ofstream out(partial);
      out << "all of it";
      ASSERT_TRUE(out.good()) << "the partial file can be created";
    }
    ASSERT_TRUE(claims.complete(*file));
    EXPECT_EQ(fs::file_size(*file), 9u);
  }

  // Two names that differ only past what the partial name keeps.
  const std::string stem(240, 'z');
  const auto first = claims.claim(stem + "1.txt", folder);
  const auto second = claims.claim(stem + "2.txt", folder);
  ASSERT_TRUE(first && second);
  EXPECT_NE(DownloadClaims::partialOf(*first), DownloadClaims::partialOf(*second));
}

}  // namespace
