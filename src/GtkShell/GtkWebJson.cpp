#include "GtkWebJson.h"

namespace holmvik::gtk {

// The conversions are the logic library's, so that its tests and fuzz target
// exercise exactly what the backend runs.
std::optional<JsValue> jsValueFromJson(const std::string& json) {
  return holmvik::jsValueFromJson(json);
}

std::string jsonFromJsValue(const JsValue& value) {
  return holmvik::jsonFromJsValue(value);
}

}  // namespace holmvik::gtk
