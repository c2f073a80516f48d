#include <gtest/gtest.h>

#include <string>

#include "MacCore/PageScript.h"

namespace holmvik {
namespace {

TEST(PageScript, FillsTheNamedSlotsInOnePass) {
  const struct {
    const char* script;
    const char* expected;
  } cases[] = {
      {"const names = @NAMES@;", R"(const names = ["a","b"];)"},
      {"@NAMES@@LIMIT@", R"(["a","b"]40)"},
      // A value is not read for slots, whatever it holds.
      {"x(@TEXT@, @LIMIT@)", "x(\"@LIMIT@\", 40)"},
      // What is not a named slot stays as it is.
      {"a@b.example @OTHER@ @ @@", "a@b.example @OTHER@ @ @@"},
      {"@LIMIT", "@LIMIT"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(pagescript::fill(
                  c.script, {{"NAMES", R"(["a","b"])"}, {"LIMIT", "40"}, {"TEXT", "\"@LIMIT@\""}}),
              c.expected);
  }
}

}  // namespace
}  // namespace holmvik
