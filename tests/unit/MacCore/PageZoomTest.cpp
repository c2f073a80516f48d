#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MacCore/PageZoom.h"

using holmvik::DefaultsValue;
using holmvik::MemoryDefaultsStore;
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
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PageZoom::larger(c.from), c.larger) << c.from;
    EXPECT_DOUBLE_EQ(PageZoom::smaller(c.from), c.smaller) << c.from;
  }
}

TEST(PageZoom, RemembersEachCompanyOnItsOwnAndForgetsActualSize) {
  auto defaults = std::make_shared<MemoryDefaultsStore>();
  PageZoom zoom(defaults);
  EXPECT_EQ(zoom.zoomFor("acme.example"), 1.0);
  zoom.remember("acme.example", 1.25);
  zoom.remember("other.example", 0.67);
  EXPECT_DOUBLE_EQ(PageZoom(defaults).zoomFor("acme.example"), 1.25);
  EXPECT_DOUBLE_EQ(PageZoom(defaults).zoomFor("other.example"), 0.67);
  zoom.remember("acme.example", 1.0);
  EXPECT_FALSE(defaults->get(PageZoom::defaultsKey("acme.example")));
  EXPECT_DOUBLE_EQ(zoom.zoomFor("other.example"), 0.67);
}

TEST(PageZoom, AStoredValueThatIsNotAFactorInRangeReadsAsActualSize) {
  const std::vector<DefaultsValue> stored = {
      std::string("abc"),
      std::string(""),
      std::string("1.5x"),
      std::string(" 1.5"),
      std::string("0"),
      std::string("-2"),
      std::string("100"),
      std::string("nan"),
      std::string("inf"),
      std::string("0.29"),
      std::vector<std::uint8_t>{'1', '.', '5'},
  };
  for (const auto& value : stored) {
    auto defaults = std::make_shared<MemoryDefaultsStore>();
    defaults->set(PageZoom::defaultsKey("acme.example"), value);
    EXPECT_EQ(PageZoom(defaults).zoomFor("acme.example"), 1.0)
        << (std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "bytes");
  }
  // Nor is such a factor stored.
  auto defaults = std::make_shared<MemoryDefaultsStore>();
  PageZoom(defaults).remember("acme.example", 40);
  EXPECT_FALSE(defaults->get(PageZoom::defaultsKey("acme.example")));
}
