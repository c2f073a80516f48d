/*
 * Reads a string property from a page's object in steps, each of which can end with no value: the
 * object, the property's type, its length, and only then the copy.
 */
#include "web/JscText.h"

#include "support/ObjectRef.h"

namespace holmvik::gtk {

std::optional<std::string> boundedStringProperty(JSCValue* object, const char* name,
                                                 std::size_t maxLength) {
  if (!object || !jsc_value_is_object(object)) return std::nullopt;
  auto value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  // A string's length, as the page reads it, without converting the string.
  auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(value.get(), "length"));
  if (!length || !jsc_value_is_number(length.get())) return std::nullopt;
  const double units = jsc_value_to_double(length.get());
  // Written as a negation so that NaN is refused too. With a limit of 10, a length of 10 passes
  // and 11 does not.
  if (!(units >= 0) || units > static_cast<double>(maxLength)) return std::nullopt;
  GChars text(jsc_value_to_string(value.get()));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

}  // namespace holmvik::gtk
