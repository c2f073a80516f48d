/*
 * Checks how a proposed name becomes one usable file name and how a taken name gets a number. The
 * function safe works on the text alone; unique cleans the name likewise, then asks an existence
 * check about one candidate after another until one is free. Two limits apply in turn: 200
 * characters as a reader counts them, then 255 bytes including number and extension. Most cases
 * answer the check from a fake folder, the last test from the real disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MacCore/DownloadName.h"
#include "MacCore/Unicode.h"

namespace dn = holmvik::DownloadName;
namespace fs = std::filesystem;

TEST(DownloadName, Safe) {
  // Slashes at the end are dropped, then the last component is kept; a name of slashes alone
  // becomes "-". A backslash is no separator, so "..\\..\\evil.bat" loses only its leading dots.
  // White space is trimmed before the dots go, which is why ". x" keeps its space. Whatever ends
  // up empty becomes "Download".
  const struct {
    std::string name;
    std::string safe;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../x/notes.txt", "notes.txt"},
      {"/etc/passwd", "passwd"},
      {"dir/", "dir"},
      {"a/b//", "b"},
      {"/", "-"},
      {"///", "-"},
      {"a:b.txt", "a-b.txt"},
      {"..\\..\\evil.bat", "\\..\\evil.bat"},
      {"", "Download"},
      {"   ", "Download"},
      {".", "Download"},
      {"..", "Download"},
      {"...hidden", "hidden"},
      {".env", "env"},
      {". x", " x"},
      {"\t\n\r\x01\x7f", "Download"},
      {"  \xe2\x80\x83 name.txt \xe3\x80\x80", "name.txt"},
      {"a\tb\nc\rd.txt", "abcd.txt"},
      // Right-to-left override and other bidi and zero-width controls go.
      {"invoice\xe2\x80\xaetxt.exe", "invoicetxt.exe"},
      {"a\xe2\x80\x8b\xe2\x80\x8e\xe2\x81\xa6"
       "b\xef\xbb\xbf.txt",
       "ab.txt"},
      {"\xc2\x85name\xc2\x9f", "name"},
      // A zero-width joiner inside an emoji sequence is removed.
      {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x92\xbb.png", "\xf0\x9f\x91\xa8\xf0\x9f\x92\xbb.png"},
      {"r\xc3\xa9sum\xc3\xa9 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a.pdf",
       "r\xc3\xa9sum\xc3\xa9 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(dn::safe(c.name), c.safe) << c.name;
}

TEST(DownloadName, SafeCutsTo200Characters) {
  // The cut counts from the start and spares no extension: of 246 letters and ".pdf", the first
  // 200 letters remain.
  const std::string long250 = std::string(246, 'a') + ".pdf";
  EXPECT_EQ(dn::safe(long250), std::string(200, 'a'));

  // Flags are two scalars each but one character.
  const std::string flag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
  std::string flags;
  for (int i = 0; i < 201; ++i) flags += flag;
  const std::string safeFlags = dn::safe(flags);
  EXPECT_EQ(holmvik::unicode::graphemeCount(safeFlags), 200u);
  // A flag has 8 bytes, so 1600 bytes are kept; counting scalars would have stopped after 100
  // flags.
  EXPECT_EQ(safeFlags, flags.substr(0, 200 * flag.size()));

  // Combining marks stay with their letter.
  std::string accented;
  for (int i = 0; i < 250; ++i) accented += "e\xcc\x81";
  // "e" with its accent is one character in 3 bytes, so 200 of them take 600 bytes.
  EXPECT_EQ(dn::safe(accented), accented.substr(0, std::size_t{200} * 3));
}

namespace {

// A folder in which the given names are taken; records every question.
struct FakeFolder {
  std::set<std::string> taken;
  std::vector<std::string> asked;
  bool operator()(const fs::path& p) {
    // Each candidate has to lie directly in the folder, also for a name such as
    // "../secret/report.pdf".
    EXPECT_EQ(p.parent_path(), fs::path("/home/u/Downloads"));
    asked.push_back(p.filename().string());
    return taken.count(p.filename().string()) > 0;
  }
};

std::string uniqueName(const std::string& name, std::set<std::string> taken) {
  FakeFolder folder{std::move(taken), {}};
  return dn::unique(name, "/home/u/Downloads", std::ref(folder)).filename().string();
}

}  // namespace

TEST(DownloadName, UniqueNumbersTakenNames) {
  // Numbers start at 2 and the first gap is used, so with "report 3.pdf" taken the result is still
  // "report 2.pdf". The number goes before the last extension only, giving "archive.tar 2.gz". A
  // lone dot at the end is no extension and is lost once a number is added.
  const struct {
    std::string name;
    std::set<std::string> taken;
    std::string result;
  } cases[] = {
      {"report.pdf", {}, "report.pdf"},
      {"report.pdf", {"report.pdf"}, "report 2.pdf"},
      {"report.pdf", {"report.pdf", "report 2.pdf"}, "report 3.pdf"},
      {"report.pdf", {"report.pdf", "report 3.pdf"}, "report 2.pdf"},
      {"README", {"README"}, "README 2"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
      {"../secret/report.pdf", {"report.pdf"}, "report 2.pdf"},
      {"", {"Download", "Download 2"}, "Download 3"},
      {"file.", {"file."}, "file 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(uniqueName(c.name, c.taken), c.result) << c.name;

  FakeFolder folder{{"a.txt", "a 2.txt", "a 3.txt"}, {}};
  // std::ref makes the calls land in this object; with a copy, the list checked below would stay
  // empty.
  EXPECT_EQ(dn::unique("a.txt", "/home/u/Downloads", std::ref(folder)),
            fs::path("/home/u/Downloads/a 4.txt"));
  // Each candidate is asked about once, in rising order, and the search stops at the first free
  // one.
  EXPECT_EQ(folder.asked, (std::vector<std::string>{"a.txt", "a 2.txt", "a 3.txt", "a 4.txt"}));
}

TEST(DownloadName, UniqueNamesFitAFileSystemName) {
  // 150 flags are 1200 bytes: more than a Linux file name may have (255 bytes).
  const std::string flag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
  std::string flags;
  for (int i = 0; i < 200; ++i) flags += flag;
  // 31 flags and ".pdf" make 248 + 4 = 252 bytes; a 32nd flag would make 260. With " 2.pdf" the
  // total is 254, so the numbered name keeps 31 flags too.
  const std::string first = uniqueName(flags.substr(0, 150 * flag.size()) + ".pdf", {});
  EXPECT_EQ(first, flags.substr(0, 31 * flag.size()) + ".pdf");
  const std::string second = uniqueName(flags.substr(0, 150 * flag.size()) + ".pdf", {first});
  EXPECT_EQ(second, flags.substr(0, 31 * flag.size()) + " 2.pdf");
  // 200 flags lose their extension to the 200-character cut first.
  EXPECT_EQ(uniqueName(flags + ".pdf", {}), flags.substr(0, 31 * flag.size()));

  // A name that fits is not touched, and an over-long extension is cut with the name.
  std::string e125;
  for (int i = 0; i < 125; ++i) e125 += "\xc3\xa9";
  const std::string fits = e125 + ".txt";
  EXPECT_EQ(uniqueName(fits, {}), fits);
  // The plain name has 250 + 4 = 254 bytes. The number would bring it to 256, so one letter goes:
  // 248 + 6 = 254.
  EXPECT_EQ(uniqueName(fits, {fits}), e125.substr(0, std::size_t{124} * 2) + " 2.txt");
  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\xe2\x82\xac";
  // 2 + 84 * 3 = 254 bytes. Adding " 2" would give 256, so the numbered form below keeps 83 signs
  // and has 253.
  EXPECT_EQ(uniqueName("a." + euros, {}), "a." + euros.substr(0, std::size_t{84} * 3));
  EXPECT_EQ(uniqueName("a." + euros, {"a." + euros.substr(0, std::size_t{84} * 3)}),
            "a." + euros.substr(0, std::size_t{83} * 3) + " 2");
}

TEST(DownloadName, DefaultExistsLooksAtTheFileSystem) {
  const fs::path dir = fs::temp_directory_path() / ("dn-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // unique only picks a name and creates nothing; the name becomes taken when the test writes the
  // file.
  EXPECT_EQ(dn::unique("x.txt", dir), dir / "x.txt");
  { std::ofstream(dir / "x.txt") << "1"; }
  EXPECT_EQ(dn::unique("x.txt", dir), dir / "x 2.txt");
  // A dangling link counts as taken: writing through it would land elsewhere.
  fs::create_symlink(dir / "nowhere", dir / "x 2.txt");
  EXPECT_EQ(dn::unique("x.txt", dir), dir / "x 3.txt");
  fs::remove_all(dir);
}
