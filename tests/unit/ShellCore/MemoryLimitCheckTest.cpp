#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "ShellCore/MemoryLimitCheck.h"

namespace holmvik::shell {
namespace {

using std::chrono::milliseconds;
constexpr std::uint64_t kMiB = 1ULL << 20;
constexpr std::uint64_t kLimit = 3072 * kMiB;

TEST(MemoryLimitCheckTest, WaitsAsLongAsTheHeadroomLastsWithinBounds) {
  const struct {
    const char* name;
    std::uint64_t largest;
    milliseconds delay;
  } cases[] = {
      {"an idle workspace: the headroom lasts longer than the longest wait", 0, milliseconds(1500)},
      {"a busy page far below the limit", 1024 * kMiB, milliseconds(1000)},
      {"near the limit: never closer than the shortest wait", 3000 * kMiB, milliseconds(250)},
      {"at the limit", kLimit, milliseconds(250)},
      {"over the limit", 2 * kLimit, milliseconds(250)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryLimitCheck::nextDelay(c.largest, kLimit), c.delay) << c.name;
  }
  // A large limit (a big machine's) is still looked at every few seconds.
  EXPECT_EQ(MemoryLimitCheck::nextDelay(0, 64ULL << 30), MemoryLimitCheck::kLongest);
}

// The reason for the schedule: a page growing at the fastest rate seen, from any
// size, is caught less than one shortest step past the limit.
TEST(MemoryLimitCheckTest, AFastRunawayIsCaughtWithinOneShortStepOfTheLimit) {
  constexpr double kRate = MemoryLimitCheck::kFastestGrowthBytesPerSecond;
  for (const std::uint64_t start : {std::uint64_t{0}, 200 * kMiB, 2900 * kMiB}) {
    double size = static_cast<double>(start);
    int looks = 0;
    while (size < static_cast<double>(kLimit)) {
      const milliseconds wait =
          MemoryLimitCheck::nextDelay(static_cast<std::uint64_t>(size), kLimit);
      size += kRate * static_cast<double>(wait.count()) / 1000.0;
      ++looks;
      ASSERT_LT(looks, 100) << "never reaches the limit from " << start;
    }
    const double shortStep = kRate * MemoryLimitCheck::kShortest.count() / 1000.0;
    EXPECT_LE(size - static_cast<double>(kLimit), shortStep) << "from " << start;
  }
}

TEST(MemoryLimitCheckTest, ReadsTheAnonymousPartOfAStatmLine) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"1179567 64213 39010 1 0 95000 0\n", (64213ULL - 39010ULL) * 4096},
      {"100 100 0 1 0 100 0", 100ULL * 4096},
      {"  5 3 3 0 0 0 0", 0},
      {"", std::nullopt},
      {"12 abc 3", std::nullopt},
      {"12 10", std::nullopt},
      {"10 12 3 0 0 0 0", std::nullopt},  // more resident than mapped: not statm
      {"10 5 7 0 0 0 0", std::nullopt},   // more shared than resident
  };
  for (const auto& c : cases) {
    EXPECT_EQ(anonymousResidentBytes(c.text, 4096), c.bytes) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace holmvik::shell
