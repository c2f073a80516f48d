/*
 * Exercises the state kept on disk: page zooms, the flag for the notice, the leaving marker, and
 * the move of older values out of the defaults store. Persistence is checked by building a second
 * LocalState on the same folder, which has to get its values from disk, while the object that made
 * a change answers for the current run. Failing writes are provoked by putting a folder where
 * state.json belongs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacCore/DefaultsStore.h"
#include "MacCore/LocalState.h"
#include "ScratchFolder.h"

namespace {

using holmvik::LocalState;
using holmvik::MemoryDefaultsStore;
namespace stdfs = std::filesystem;

// Members are initialised in the order written, so scratch_ must come before the two paths derived
// from it. The holmvik folder is not created here: the first write has to succeed without it.
class LocalStateTest : public ::testing::Test {
 protected:
  holmvik::test::ScratchFolder scratch_;
  stdfs::path dir_ = scratch_.path();
  stdfs::path folder_ = dir_ / "holmvik";
};

TEST_F(LocalStateTest, KeepsZoomLevelsAndTheNoticeAcrossRunsAndForgetsZoomsTogether) {
  LocalState state(folder_);
  EXPECT_FALSE(state.pageZoom("a.example"));
  EXPECT_FALSE(state.backgroundNoticeShown());
  ASSERT_TRUE(state.setPageZoom("a.example", 1.25));
  ASSERT_TRUE(state.setPageZoom("b.example", 0.67));
  ASSERT_TRUE(state.setBackgroundNoticeShown());
  // An empty optional removes the stored level, so the next run finds nothing for b.example
  // instead of 0.67.
  EXPECT_TRUE(state.setPageZoom("b.example", std::nullopt));

  LocalState next(folder_);
  EXPECT_DOUBLE_EQ(*next.pageZoom("a.example"), 1.25);
  EXPECT_FALSE(next.pageZoom("b.example"));
  EXPECT_TRUE(next.backgroundNoticeShown());
  ASSERT_TRUE(next.forgetPageZooms());
  EXPECT_FALSE(LocalState(folder_).pageZoom("a.example"));
  EXPECT_TRUE(LocalState(folder_).backgroundNoticeShown());
}

// A disk that takes no writes: the change is answered false, reads back in
// this run, and goes to disk with the next write that succeeds.
TEST_F(LocalStateTest, AFailedWriteReadsBackAndIsCarriedByTheNext) {
  LocalState state(folder_);
  // A folder in the file's place takes no rename, whoever runs the test.
  stdfs::create_directories(folder_ / "state.json" / "blocker");
  EXPECT_FALSE(state.setPageZoom("a.example", 1.5));
  EXPECT_DOUBLE_EQ(*state.pageZoom("a.example"), 1.5);
  EXPECT_FALSE(LocalState(folder_).pageZoom("a.example"));
  stdfs::remove_all(folder_ / "state.json");
  ASSERT_TRUE(state.setPageZoom("b.example", 2.0));
  EXPECT_DOUBLE_EQ(*LocalState(folder_).pageZoom("a.example"), 1.5);
}

TEST_F(LocalStateTest, ADamagedOrOversizedFileReadsAsEmpty) {
  stdfs::create_directories(folder_);
  // The third text is well-formed JSON with a usable zoom; its padding alone takes it past
  // kMaxFileBytes, so a zoom of 1.5 read back would mean the size limit was not applied.
  const std::vector<std::string> contents = {
      "not json",
      R"(["pageZoom"])",
      R"({"pageZoom": {"a.example": 1.5}, "pad": ")" + std::string(LocalState::kMaxFileBytes, 'x') +
          "\"}",
  };
  for (const auto& text : contents) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before LocalState opens it.
    std::ofstream(folder_ / "state.json") << text;
    LocalState state(folder_);
    EXPECT_FALSE(state.pageZoom("a.example")) << text.substr(0, 20);
    // The next write replaces it whole.
    ASSERT_TRUE(state.setPageZoom("a.example", 1.1));
    EXPECT_DOUBLE_EQ(*LocalState(folder_).pageZoom("a.example"), 1.1);
  }
}

TEST_F(LocalStateTest, TheLeavingMarkerOutlivesTheRunUntilCleared) {
  LocalState state(folder_);
  EXPECT_FALSE(state.leaving());
  ASSERT_TRUE(state.markLeaving());
  EXPECT_TRUE(LocalState(folder_).leaving());
  EXPECT_EQ(stdfs::file_size(folder_ / "leaving"), 0u);
  ASSERT_TRUE(state.clearLeaving());
  EXPECT_FALSE(state.leaving());
  EXPECT_FALSE(LocalState(folder_).leaving());
  EXPECT_TRUE(state.clearLeaving()) << "clearing twice is no failure";
}

TEST_F(LocalStateTest, OlderVersionsValuesMoveOutOfTheDefaults) {
  MemoryDefaultsStore defaults;
  defaults.set("company", std::string("kept"));
  defaults.set("installationID", std::string("0F6C0000-kept"));
  defaults.set("pageZoom.a.example", std::string("1.25"));
  defaults.set("pageZoom.b.example", std::string("not a number"));
  defaults.set("BackgroundNoticeShown", std::string("1"));

  // The state could not be written: nothing leaves the defaults.
  stdfs::create_directories(folder_ / "state.json" / "blocker");
  LocalState(folder_).adoptFrom(defaults);
  EXPECT_EQ(defaults.keys().size(), 5u);
  stdfs::remove_all(folder_ / "state.json");

  LocalState(folder_).adoptFrom(defaults);
  auto keys = defaults.keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"company", "installationID"}));
  LocalState state(folder_);
  EXPECT_DOUBLE_EQ(*state.pageZoom("a.example"), 1.25);
  // The unparsable zoom is dropped, yet its key has left the defaults as well.
  EXPECT_FALSE(state.pageZoom("b.example"));
  EXPECT_TRUE(state.backgroundNoticeShown());
}

}  // namespace
