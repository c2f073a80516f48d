#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "DefaultsFile.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/FileSystem.h"
#include "ScratchFolder.h"

using holmvik::DefaultsValue;
using holmvik::FileDefaultsStore;
using holmvik::MemoryDefaultsStore;
namespace stdfs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

class DefaultsStoreTest : public ::testing::Test {
 protected:
  void write(const std::string& contents) {
    stdfs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << contents;
  }

  holmvik::test::ScratchFolder scratch_;
  stdfs::path dir_ = scratch_.path();
  stdfs::path file_ = dir_ / "sub" / "defaults.json";
};

// Values of every shape, including bytes that are not UTF-8 and the lengths
// around base64 padding.
const std::pair<std::string, DefaultsValue> kValues[] = {
    {"text", std::string("0F6C2B1E-6A4D-4C1B-9E0A-3B2C1D0E9F8A")},
    {"empty text", std::string()},
    {"unicode \u00e9", std::string("Caf\u00e9 \u0645\u0631\u062d\u0628\u064b\u0627 \"q\"\n")},
    {"empty data", Bytes{}},
    {"data1", Bytes{0x00}},
    {"data2", Bytes{0xff, 0x00}},
    {"data3", Bytes{0xfb, 0xff, 0xfe}},
    {"data4", Bytes{'{', '"', 0x80, 0x00}},
};

}  // namespace

TEST_F(DefaultsStoreTest, ValuesRoundTripAndFreshStoreSeesThem) {
  {
    FileDefaultsStore store(file_);
    for (const auto& [key, value] : kValues) store.set(key, value);
    for (const auto& [key, value] : kValues) EXPECT_EQ(store.get(key), value) << key;
  }
  FileDefaultsStore fresh(file_);
  for (const auto& [key, value] : kValues) EXPECT_EQ(fresh.get(key), value) << key;
  EXPECT_EQ(fresh.get("missing"), std::nullopt);

  fresh.remove("text");
  fresh.set("data1", std::string("now text"));
  FileDefaultsStore third(file_);
  EXPECT_EQ(third.get("text"), std::nullopt);
  EXPECT_EQ(third.get("data1"), DefaultsValue(std::string("now text")));
  EXPECT_EQ(third.get("data2"), kValues[5].second);
}

TEST_F(DefaultsStoreTest, TwoStoresOnOneFileKeepEachOthersKeys) {
  FileDefaultsStore a(file_);
  FileDefaultsStore b(file_);
  a.set("a", std::string("1"));
  b.set("b", std::string("2"));
  EXPECT_EQ(a.get("b"), DefaultsValue(std::string("2")));
  EXPECT_EQ(b.get("a"), DefaultsValue(std::string("1")));
}

TEST_F(DefaultsStoreTest, DamagedFileReadsEmptyAndIsReplacedOnWrite) {
  const char* damaged[] = {"", "{\"a\": \"1\"", "[\"a\"]", "\"text\"", "\xff\xfe{}", "null"};
  for (const char* contents : damaged) {
    write(contents);
    FileDefaultsStore store(file_);
    EXPECT_EQ(store.get("a"), std::nullopt) << contents;
    store.set("b", std::string("2"));
    EXPECT_EQ(FileDefaultsStore(file_).get("b"), DefaultsValue(std::string("2"))) << contents;
  }
}

TEST_F(DefaultsStoreTest, MembersOfOtherShapesReadAsAbsentAndSurviveWrites) {
  write(R"({"n": 5, "o": {"x": 1}, "bad": {"data": "abc"}, "extra": {"data": "", "y": 1},
            "ok": {"data": "aGk="}})");
  FileDefaultsStore store(file_);
  for (const char* key : {"n", "o", "bad", "extra"}) EXPECT_EQ(store.get(key), std::nullopt) << key;
  EXPECT_EQ(store.get("ok"), DefaultsValue(Bytes{'h', 'i'}));
  store.set("t", std::string("x"));
  const auto contents = holmvik::fs::readFile(file_);
  ASSERT_TRUE(contents);
  EXPECT_NE(contents->find("\"n\": 5"), std::string::npos) << *contents;
}

TEST_F(DefaultsStoreTest, WritesLeaveNoTemporaryFiles) {
  FileDefaultsStore store(file_);
  for (int i = 0; i < 5; ++i) store.set("k" + std::to_string(i), std::string("v"));
  store.remove("k0");
  std::vector<stdfs::path> names;
  for (const auto& entry : stdfs::directory_iterator(file_.parent_path())) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<stdfs::path>{"defaults.json"});
}

TEST_F(DefaultsStoreTest, FailedWriteStillReadsBackInThisRunAndIsPersistedLater) {
  // A folder in the file's place makes every replace fail.
  stdfs::create_directories(file_);
  FileDefaultsStore store(file_);
  store.set("pending", std::string("2"));
  store.set("dropped", std::string("1"));
  store.remove("dropped");
  EXPECT_EQ(store.get("pending"), DefaultsValue(std::string("2")));
  EXPECT_EQ(store.get("dropped"), std::nullopt);
  EXPECT_EQ(FileDefaultsStore(file_).get("pending"), std::nullopt);

  stdfs::remove(file_);
  store.set("later", std::string("3"));
  FileDefaultsStore fresh(file_);
  EXPECT_EQ(fresh.get("pending"), DefaultsValue(std::string("2")));
  EXPECT_EQ(fresh.get("dropped"), std::nullopt);
  EXPECT_EQ(fresh.get("later"), DefaultsValue(std::string("3")));
}

TEST_F(DefaultsStoreTest, ConcurrentWritersLoseNothing) {
  FileDefaultsStore store(file_);
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 10; ++i) {
        store.set(std::to_string(t) + "-" + std::to_string(i), std::string("v"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  FileDefaultsStore fresh(file_);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_TRUE(fresh.get(std::to_string(t) + "-" + std::to_string(i)));
    }
  }
}

TEST(FileDefaultsStore, DefaultFileIsUnderConfigHome) {
  EXPECT_EQ(FileDefaultsStore::defaultFile(),
            holmvik::fs::configHome() / "holmvik" / "defaults.json");
}

TEST(MemoryDefaultsStore, SetGetRemove) {
  MemoryDefaultsStore store;
  store.set("a", std::string("1"));
  store.set("b", Bytes{1, 2});
  EXPECT_EQ(store.get("a"), DefaultsValue(std::string("1")));
  EXPECT_EQ(store.get("b"), DefaultsValue(Bytes{1, 2}));
  store.remove("a");
  EXPECT_EQ(store.get("a"), std::nullopt);
}

// Data values are read only in the form they are written in.
TEST(DefaultsFile, Base64IsReadOnlyInItsCanonicalForm) {
  const struct {
    const char* text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"", Bytes{}},
      {"aGk=", Bytes{'h', 'i'}},
      {"aGk", std::nullopt},
      {"aGl=", std::nullopt},  // unused bits set
      {"aG==", std::nullopt},  // unused bits set
      {"aA==", Bytes{'h'}},
      {"aGk=aGk=", std::nullopt},  // padding inside
      {"aG=k", std::nullopt},
      {"====", std::nullopt},
      {" aGk", std::nullopt},  // white space that the decoder itself would skip
      {"aGk\n", std::nullopt},
      {"aGk-", std::nullopt},
      {"+/+/", Bytes{0xfb, 0xff, 0xbf}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holmvik::defaultsfile::fromBase64(c.text), c.bytes) << c.text;
  }
}

TEST_F(DefaultsStoreTest, AFileOverTheCapOrNotARegularFileReadsAsEmpty) {
  std::string big = R"({"a": "1", "pad": ")";
  big += std::string(holmvik::defaultsfile::kMaxFileBytes, 'x') + "\"}";
  write(big);
  EXPECT_EQ(FileDefaultsStore(file_).get("a"), std::nullopt);
  write(R"({"a": "1"})");
  EXPECT_EQ(FileDefaultsStore(file_).get("a"), DefaultsValue(std::string("1")));

  const stdfs::path real = dir_ / "real.json";
  stdfs::rename(file_, real);
  stdfs::create_symlink(real, file_);
  EXPECT_EQ(FileDefaultsStore(file_).get("a"), std::nullopt);
}
