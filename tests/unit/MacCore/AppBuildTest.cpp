#include <gtest/gtest.h>

#include "MacCore/AppBuild.h"
#include "MacCore/Settings.h"

using holmvik::AppBuild;
using holmvik::InfoDictionary;

TEST(AppBuild, ReadsTextValuesOnly) {
  using List = std::vector<std::string>;
  struct Case {
    const char* what;
    InfoDictionary info;
    AppBuild expected;
  } cases[] = {
      {"both texts",
       {{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "41"}},
       {"2.3", "41"}},
      {"empty dictionary", {}, {"0", "0"}},
      {"number build",
       {{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", 41.0}},
       {"2.3", "0"}},
      {"list version",
       {{"CFBundleShortVersionString", List{"2"}}, {"CFBundleVersion", "7"}},
       {"0", "7"}},
      {"empty version kept",
       {{"CFBundleShortVersionString", ""}, {"CFBundleVersion", "7"}},
       {"", "7"}},
      {"no trimming", {{"CFBundleShortVersionString", " 1 "}}, {" 1 ", "0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppBuild::of(&c.info), c.expected) << c.what;
  }
  EXPECT_EQ(AppBuild::of(nullptr), (AppBuild{"0", "0"}));
}

TEST(AppBuild, UserAgent) {
  EXPECT_EQ((AppBuild{"2.3", "41"}).userAgent(), "Holmvik-Mac/2.3 (41)");
  EXPECT_EQ(AppBuild::of(nullptr).userAgent(), "Holmvik-Mac/0 (0)");
  EXPECT_EQ((AppBuild{"", "7"}).userAgent(), "Holmvik-Mac/ (7)");
}

TEST(AppBuild, MainBundleComesFromBuildSettings) {
  const InfoDictionary info = AppBuild::mainBundleInfo();
  EXPECT_EQ(AppBuild::of(&info),
            (AppBuild{holmvik::settings().version, holmvik::settings().build}));
}
