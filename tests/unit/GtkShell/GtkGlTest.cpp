#include <gtest/gtest.h>

#include <string>

#include "support/GtkGl.h"

namespace holmvik::gtk {
namespace {

// GL is switched off for GTK's own drawing only where it would run in software
// and nobody asked otherwise; the flag goes where the running GTK reads it.
TEST(GtkGlTest, GlIsOffOnlyWithoutARenderNodeAndWithoutTheUsersWord) {
  const struct {
    const char* name;
    bool renderNode;
    unsigned minor;
    const char* renderer;
    const char* debug;
    const char* disable;
    const char* variable;  // null: GTK left as it is
    const char* value;
  } cases[] = {
      {"a GPU", true, 8, nullptr, nullptr, nullptr, nullptr, ""},
      {"no GPU, GTK 4.8", false, 8, nullptr, nullptr, nullptr, "GDK_DEBUG", "gl-disable"},
      {"no GPU, GTK 4.18", false, 18, nullptr, nullptr, nullptr, "GDK_DISABLE", "gl"},
      {"cairo picked", false, 18, "cairo", nullptr, nullptr, "GDK_DISABLE", "gl"},
      {"the user's GL renderer", false, 8, "ngl", nullptr, nullptr, nullptr, ""},
      {"the user's Vulkan renderer", false, 18, "vulkan", nullptr, nullptr, nullptr, ""},
      {"other debug flags kept", false, 8, nullptr, "events", nullptr, "GDK_DEBUG",
       "events,gl-disable"},
      {"other disabled features kept", false, 18, nullptr, nullptr, "vulkan", "GDK_DISABLE",
       "vulkan,gl"},
      {"the user's GL debug flag", false, 8, nullptr, "gl-gles", nullptr, nullptr, ""},
      {"the user already disabled GL", false, 18, nullptr, nullptr, "gl,vulkan", nullptr, ""},
  };
  for (const auto& c : cases) {
    const GtkGlChoice choice = gtkGlChoice(c.renderNode, c.minor, c.renderer, c.debug, c.disable);
    if (!c.variable) {
      EXPECT_EQ(choice.variable, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(choice.variable, nullptr) << c.name;
    EXPECT_EQ(std::string(choice.variable), c.variable) << c.name;
    EXPECT_EQ(choice.value, c.value) << c.name;
  }
}

}  // namespace
}  // namespace holmvik::gtk
