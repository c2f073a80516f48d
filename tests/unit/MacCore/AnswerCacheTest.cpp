/*
 * Checks a cache that keeps companies by key in one JSON file, working on real files in a
 * temporary folder. Tests put text in place with put() or through write() and update(), then read
 * the result back through the cache or as raw text. Reading gives either the complete set of
 * entries or an empty one, and update() builds on that: it reads, lets the callback change the
 * entries, and writes them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "AnswerCache.h"
#include "MacCore/FileSystem.h"

namespace {

using holmvik::AnswerCache;
using holmvik::Company;
namespace stdfs = std::filesystem;

class AnswerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs at the same time apart. SetUp removes leftovers
    // but creates no folder, so a test that needs one makes it itself or through a write.
    root_ = stdfs::temp_directory_path() /
            ("answer-cache-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(root_);
    file_ = root_ / "Holmvik" / "CompanyLookup" / "answers.json";
  }
  void TearDown() override { stdfs::remove_all(root_); }

  // A failed ASSERT here ends this helper, not the test that called it.
  void put(const std::string& text) { ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, text)); }

  stdfs::path root_;
  stdfs::path file_;
};

// Unknown members such as "since" are skipped and the order of members is free. Spaces around a
// name are kept, so "  Globex " comes back untrimmed.
TEST_F(AnswerCacheTest, ReadsEveryGoodEntryAndIgnoresExtraMembers) {
  put(R"({"k1":{"name":"Acme","host":"acme.holmvik.com","since":3},
          "k2":{"host":"globex.holmvik.com","name":"  Globex "}})");
  const AnswerCache::Entries expected{{"k1", {"Acme", "acme.holmvik.com"}},
                                      {"k2", {"  Globex ", "globex.holmvik.com"}}};
  EXPECT_EQ(AnswerCache::read(file_), expected);
}

// In the rows with two entries k1 is good and k2 is not, and k1 is dropped as well; a partly read
// cache is never returned.
TEST_F(AnswerCacheTest, AnyDamageMakesTheWholeCacheEmpty) {
  const char* damaged[] = {
      "",
      "not json",
      R"({"k1":{"name":"Acme","host":"acme.holmvik.com"})",  // cut short
      R"([{"name":"Acme","host":"acme.holmvik.com"}])",
      R"("text")",
      "null",
      R"({"k1":{"name":"Acme","host":"acme.holmvik.com"},"k2":{"name":"Globex"}})",
      R"({"k1":{"name":"Acme","host":"acme.holmvik.com"},"k2":{"name":7,"host":"g.holmvik.com"}})",
      R"({"k1":{"name":"Acme","host":"acme.holmvik.com"},"k2":"globex.holmvik.com"})",
      R"({"k1":{"name":"Acme","host":"acme.holmvik.com"},"k2":null})",
  };
  for (const char* text : damaged) {
    put(text);
    EXPECT_TRUE(AnswerCache::read(file_).empty()) << text;
  }
  stdfs::remove(file_);
  EXPECT_TRUE(AnswerCache::read(file_).empty());
  // A folder where the file should be reads as empty too.
  stdfs::create_directories(file_);
  EXPECT_TRUE(AnswerCache::read(file_).empty());
}

TEST_F(AnswerCacheTest, WritesCompactJsonWithExactlyNameAndHost) {
  const AnswerCache::Entries entries{{"k1", {"Acme \"A\"", "acme.holmvik.com"}},
                                     {"k2", {"Ünïcode ٣", "u.holmvik.com"}}};
  ASSERT_TRUE(AnswerCache::write(file_, entries));  // creates the folders
  const std::string text = holmvik::fs::readFile(file_).value();
  // Members come out in alphabetical order, host before name, whatever the order in the struct.
  // Text outside ASCII is written as it is, not as escapes.
  EXPECT_EQ(text, R"({"k1":{"host":"acme.holmvik.com","name":"Acme \"A\""},)"
                  R"("k2":{"host":"u.holmvik.com","name":"Ünïcode ٣"}})");
  EXPECT_EQ(AnswerCache::read(file_), entries);

  ASSERT_TRUE(AnswerCache::write(file_, {}));
  EXPECT_EQ(holmvik::fs::readFile(file_), "{}");
}

// The byte 0xff cannot occur in UTF-8, so encoding fails. That has to happen before the file is
// touched, because the old content must survive. The space after \xff also ends the hex escape.
TEST_F(AnswerCacheTest, UnencodableTextWritesNothing) {
  put(R"({"k1":{"name":"Acme","host":"acme.holmvik.com"}})");
  const std::string before = holmvik::fs::readFile(file_).value();
  EXPECT_FALSE(AnswerCache::write(file_, {{"k2", {"bad \xff utf-8", "b.holmvik.com"}}}));
  EXPECT_EQ(holmvik::fs::readFile(file_), before);
}

TEST_F(AnswerCacheTest, UpdateChangesWhatIsThereAndReplacesDamage) {
  AnswerCache::update(file_, [](AnswerCache::Entries& e) {
    e["k1"] = {"Acme", "acme.holmvik.com"};
  });
  AnswerCache::update(file_, [](AnswerCache::Entries& e) {
    e["k2"] = {"Globex", "g.holmvik.com"};
  });
  AnswerCache::update(file_, [](AnswerCache::Entries& e) { e.erase("k1"); });
  EXPECT_EQ(AnswerCache::read(file_), (AnswerCache::Entries{{"k2", {"Globex", "g.holmvik.com"}}}));

  put(R"({"k2":{"name":"Globex"}})");
  AnswerCache::update(file_, [](AnswerCache::Entries& e) {
    // The damaged file reads as empty, so the callback starts from nothing and k2 does not come
    // back in the result.
    EXPECT_TRUE(e.empty());
    e["k3"] = {"Initech", "i.holmvik.com"};
  });
  EXPECT_EQ(nlohmann::json::parse(holmvik::fs::readFile(file_).value()),
            nlohmann::json::parse(R"({"k3":{"name":"Initech","host":"i.holmvik.com"}})"));
}

TEST_F(AnswerCacheTest, ADanglingLinkAsTheLockCreatesNothing) {
  const stdfs::path target = root_ / "created-through-the-link";
  stdfs::create_directories(file_.parent_path());
  stdfs::create_symlink(target, file_.parent_path() / "answers.json.lock");
  AnswerCache::update(file_, [](AnswerCache::Entries& e) {
    e["k"] = {"Acme", "acme.holmvik.com"};
  });
  // symlink_status looks at the path itself, so even a link left there would be noticed. Opening
  // the lock must not follow the link and create its target.
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(target)));
  // Without the lock the update still happens.
  EXPECT_EQ(AnswerCache::read(file_).size(), 1u);
}

// Without a home folder the cache has no file: nothing is written anywhere, the
// working folder included.
TEST_F(AnswerCacheTest, NoFileKeepsNothing) {
  stdfs::create_directories(root_);
  const stdfs::path before = stdfs::current_path();
  // A relative path would be resolved against the working folder, so the test moves into its own
  // empty folder, where a stray file would show. The old folder is restored before the checks
  // because the setting belongs to the whole process.
  stdfs::current_path(root_);
  AnswerCache::update("", [](AnswerCache::Entries& e) { e["k"] = {"Acme", "acme.holmvik.com"}; });
  stdfs::current_path(before);
  EXPECT_TRUE(AnswerCache::read("").empty());
  EXPECT_TRUE(stdfs::is_empty(root_));
}

TEST_F(AnswerCacheTest, AFileOverTheCapReadsAsEmpty) {
  // Valid JSON with one extra member, which is ignored in a small file, so the size alone makes
  // this read as empty. The filling by itself has kMaxFileBytes characters, and the rest takes the
  // file over the cap.
  std::string big = R"({"k1":{"name":"Acme","host":"acme.holmvik.com","pad":")";
  big += std::string(AnswerCache::kMaxFileBytes, 'x') + "\"}}";
  put(big);
  EXPECT_TRUE(AnswerCache::read(file_).empty());
  // The update starts from empty, so k1 is lost and the file is small enough to be read again.
  AnswerCache::update(file_, [](AnswerCache::Entries& e) { e["k2"] = {"G", "g.holmvik.com"}; });
  EXPECT_EQ(AnswerCache::read(file_), (AnswerCache::Entries{{"k2", {"G", "g.holmvik.com"}}}));
}

}  // namespace
