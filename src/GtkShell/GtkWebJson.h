#pragma once

// Page values travel between the page and the app as JSON text.

#include <optional>
#include <string>

#include "MacCore/JsValue.h"

namespace holmvik::gtk {

// holmvik::jsValueFromJson and holmvik::jsonFromJsValue (MacCore/JsValue.h):
// none for text that is not JSON or nests deeper than kJsonMaxDepth. The text
// "undefined" is not JSON either: callers treat an absent value themselves.
std::optional<JsValue> jsValueFromJson(const std::string& json);
std::string jsonFromJsValue(const JsValue& value);

}  // namespace holmvik::gtk
