/*
 * Checks the zoom steps of PageZoom and how it keeps a factor per company through a shared
 * LocalState. The stepping functions are static and work on a bare number, while remembering and
 * reading go through the state, so a second PageZoom on the same state sees what the first one
 * stored. Factors outside the range, or of another JSON type, read as 1.0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MacCore/PageZoom.h"

using holmvik::LocalState;
using holmvik::PageZoom;

TEST(PageZoom, StepsUpAndDownAndStopsAtTheEnds) {
  const struct {
    double from;
    double larger;
    double smaller;
  } cases[] = {
      {1.0, 1.1, 0.9},
      {1.25, 1.5, 1.1},
      // Between steps (a factor set some other way): the next step either side.
      {1.2, 1.25, 1.1},
      {0.95, 1.0, 0.9},
      // A stored factor's rounding does not skip a step.
      {1.0999999999, 1.25, 1.0},
      {0.3, 0.5, 0.3},
      {3.0, 3.0, 2.5},
      {0.1, 0.3, 0.3},
      {9.0, 3.0, 3.0},
  };
  // A factor past either end moves back to the nearest end in both directions: 9.0 gives 3.0 for
  // larger and for smaller.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PageZoom::larger(c.from), c.larger) << c.from;
    EXPECT_DOUBLE_EQ(PageZoom::smaller(c.from), c.smaller) << c.from;
  }
}

TEST(PageZoom, RemembersEachCompanyOnItsOwnAndForgetsActualSize) {
  auto state = std::make_shared<LocalState>(std::filesystem::path());
  PageZoom zoom(state);
  EXPECT_EQ(zoom.zoomFor("acme.example"), 1.0);
  zoom.remember("acme.example", 1.25);
  zoom.remember("other.example", 0.67);
  EXPECT_DOUBLE_EQ(PageZoom(state).zoomFor("acme.example"), 1.25);
  EXPECT_DOUBLE_EQ(PageZoom(state).zoomFor("other.example"), 0.67);
  // Actual size is stored as no entry at all, so the state itself must come back empty here.
  zoom.remember("acme.example", 1.0);
  EXPECT_FALSE(state->pageZoom("acme.example"));
  EXPECT_DOUBLE_EQ(zoom.zoomFor("other.example"), 0.67);
  EXPECT_TRUE(zoom.forgetAll());
  EXPECT_EQ(zoom.zoomFor("other.example"), 1.0);
}

TEST(PageZoom, AStoredValueThatIsNotAFactorInRangeReadsAsActualSize) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("holmvik-unit-zoom-" + std::to_string(::getpid()));
  const std::vector<std::string> stored = {
      R"("1.5")", "0", "-2", "100", "0.29", "true", "null", "[1.5]", "1e400",
  };
  for (const auto& value : stored) {
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the value is on disk before
    // LocalState reads it.
    std::ofstream(folder / "state.json") << R"({"pageZoom": {"acme.example": )" << value << "}}";
    EXPECT_EQ(PageZoom(std::make_shared<LocalState>(folder)).zoomFor("acme.example"), 1.0) << value;
  }
  std::filesystem::remove_all(folder);
  // Nor is such a factor stored.
  auto state = std::make_shared<LocalState>(std::filesystem::path());
  PageZoom(state).remember("acme.example", 40);
  EXPECT_FALSE(state->pageZoom("acme.example"));
}
