#include <gtest/gtest.h>

#include <string>

#include "support/ObjectRef.h"
#include "web/JscText.h"

namespace holmvik::gtk {
namespace {

// A page's message body is read only up to the bound; a longer one, or one that
// is no string, is refused without being copied.
TEST(JscTextTest, BodiesAreReadOnlyWithinTheBound) {
  auto context = GRef<JSCContext>::adopt(jsc_context_new());
  auto message = GRef<JSCValue>::adopt(jsc_context_evaluate(
      context.get(),
      "({ small: 'h\\u00e9llo', edge: 'x'.repeat(16), over: 'x'.repeat(17),"
      "   huge: 'y'.repeat(50 * 1024 * 1024), number: 5, object: { length: 3 } })",
      -1));
  ASSERT_TRUE(jsc_value_is_object(message.get()));
  EXPECT_EQ(boundedStringProperty(message.get(), "small", 16), "h\u00e9llo");
  EXPECT_EQ(boundedStringProperty(message.get(), "edge", 16), std::string(16, 'x'));
  EXPECT_EQ(boundedStringProperty(message.get(), "over", 16), std::nullopt);
  EXPECT_EQ(boundedStringProperty(message.get(), "huge", 1 << 20), std::nullopt);
  EXPECT_EQ(boundedStringProperty(message.get(), "number", 16), std::nullopt);
  EXPECT_EQ(boundedStringProperty(message.get(), "object", 16), std::nullopt);
  EXPECT_EQ(boundedStringProperty(message.get(), "missing", 16), std::nullopt);
}

}  // namespace
}  // namespace holmvik::gtk
