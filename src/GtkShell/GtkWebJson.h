#pragma once

// Page values travel between the page and the app as JSON text.

#include <optional>
#include <string>

#include "MacCore/JsValue.h"

namespace holmvik::gtk {

// The logic library's conversions (MacCore/JsValue.h), so that its tests and
// fuzz target exercise exactly what the backend runs: none for text that is
// not JSON or nests deeper than kJsonMaxDepth. The text "undefined" is not
// JSON either: callers treat an absent value themselves.
using holmvik::jsonFromJsValue;
using holmvik::jsValueFromJson;

}  // namespace holmvik::gtk
