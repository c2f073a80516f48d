/*
 * Checks how window sizes are stored by name in one JSON file and read back. Saving under one name
 * must preserve the others, and reading must refuse sizes outside 1 to 100000 or not written as
 * whole numbers. The size cases go through parse on a string and again through the file, so both
 * ways in are held to the same checks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "MacCore/FileSystem.h"
#include "MacCore/WindowFrameFile.h"
#include "ScratchFolder.h"

namespace {

using holmvik::WindowFrame;
using holmvik::WindowFrameFile;
namespace stdfs = std::filesystem;

// file_ lies in a subfolder that does not exist yet, so the first write has to create it.
class WindowFrameFileTest : public ::testing::Test {
 protected:
  holmvik::test::ScratchFolder scratch_;
  stdfs::path dir_ = scratch_.path();
  stdfs::path file_ = dir_ / "holmvik" / "windows.json";
};

TEST_F(WindowFrameFileTest, SavesEachNameAndKeepsTheOthers) {
  const WindowFrameFile frames(file_);
  EXPECT_EQ(frames.load("main"), std::nullopt);
  ASSERT_TRUE(frames.save("main", {1280, 840, false, true}));
  ASSERT_TRUE(frames.save("other", {500, 600, true, false}));
  EXPECT_EQ(WindowFrameFile(file_).load("main"), (WindowFrame{1280, 840, false, true}));
  EXPECT_EQ(WindowFrameFile(file_).load("other"), (WindowFrame{500, 600, true, false}));
  EXPECT_FALSE(frames.save("", {1, 1}));
  EXPECT_EQ(frames.load(""), std::nullopt);
  // A name that is not UTF-8 is stored with replacement characters, not thrown on.
  EXPECT_TRUE(frames.save("bad \xff", {10, 10}));
}

// Stored numbers are checked at their stored width before they become an int.
TEST_F(WindowFrameFileTest, StoredSizesAreRangeCheckedBeforeNarrowing) {
  // read is the value expected back, or nullopt where the frame as a whole must be refused, even
  // though its other size is valid. 18446744073709551716 is 2^64 + 100, which would also turn into
  // 100 if cut to 64 bits.
  struct Case {
    const char* width;
    std::optional<int> read;
  } cases[] = {
      {"100", 100},
      {"1", 1},
      {"100000", 100000},
      {"4294967396", std::nullopt},            // 2^32 + 100: 100 once cut to 32 bits
      {"-4294967196", std::nullopt},           // -2^32 + 100
      {"18446744073709551716", std::nullopt},  // past 64 bits: read as a fraction
      {"9223372036854775807", std::nullopt},
      {"100001", std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"100.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"100\"", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& c : cases) {
    // The width is pasted in unquoted, so the text of the case decides its JSON type: 100.0 is a
    // fraction, "100" with its own quotes a string.
    const std::string json = std::string(R"({"main":{"width":)") + c.width + R"(,"height":600}})";
    const auto frame = WindowFrameFile::parse(json, "main");
    ASSERT_EQ(frame.has_value(), c.read.has_value()) << c.width;
    if (frame) {
      EXPECT_EQ(frame->width, *c.read) << c.width;
    }
    // The same through the file, and for the height.
    const std::string swapped =
        std::string(R"({"main":{"width":600,"height":)") + c.width + R"(,"maximized":true}})";
    ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, swapped));
    const auto loaded = WindowFrameFile(file_).load("main");
    EXPECT_EQ(loaded.has_value(), c.read.has_value()) << c.width;
    if (loaded) {
      EXPECT_EQ(*loaded, (WindowFrame{600, *c.read, true, false}));
    }
  }
}

TEST_F(WindowFrameFileTest, AnOversizedFileReadsAsEmptyAndIsReplaced) {
  // The main frame in this text is valid; it must go unread purely because the padding exceeds
  // kMaxFileBytes.
  std::string big = R"({"main":{"width":800,"height":600},"pad":")";
  big += std::string(WindowFrameFile::kMaxFileBytes, 'x') + "\"}";
  ASSERT_TRUE(holmvik::fs::writeFileAtomically(file_, big));
  const WindowFrameFile frames(file_);
  EXPECT_EQ(frames.load("main"), std::nullopt);
  ASSERT_TRUE(frames.save("other", {300, 400}));
  // A size under 1000 bytes means the padding was not carried into the new file.
  EXPECT_LT(stdfs::file_size(file_), 1000u);
  EXPECT_EQ(frames.load("other"), (WindowFrame{300, 400}));
}

}  // namespace
