#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace holmvik {

// A value as a web view delivers it from a page: maps, lists, texts, numbers,
// booleans and null. JavaScript's undefined has no value of its own: callers
// that may receive it use std::optional<JsValue>.
struct JsValue {
  using Array = std::vector<JsValue>;
  using Object = std::map<std::string, JsValue>;
  using Variant = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;

  Variant value = nullptr;

  // Implicit on purpose: a value is written as the literal it holds, as in
  // JsValue::Object{{"kind", "show"}, {"id", 3}}.
  JsValue() = default;
  JsValue(std::nullptr_t) {}                         // NOLINT(google-explicit-constructor)
  JsValue(bool b) : value(b) {}                      // NOLINT(google-explicit-constructor)
  JsValue(double d) : value(d) {}                    // NOLINT(google-explicit-constructor)
  JsValue(int i) : value(static_cast<double>(i)) {}  // NOLINT(google-explicit-constructor)
  JsValue(const char* s) : value(std::string(s)) {}  // NOLINT(google-explicit-constructor)
  JsValue(std::string s) : value(std::move(s)) {}    // NOLINT(google-explicit-constructor)
  JsValue(Array a) : value(std::move(a)) {}          // NOLINT(google-explicit-constructor)
  JsValue(Object o) : value(std::move(o)) {}         // NOLINT(google-explicit-constructor)

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  friend bool operator==(const JsValue&, const JsValue&) = default;
};

// Page values travel between the page and the app as JSON text.

// None for text that is not JSON, and for JSON nesting deeper than
// kJsonMaxDepth (MacCore/BoundedJson.h): a page's message of that shape is
// refused like one that does not parse. The text "undefined" is not JSON
// either: callers treat an absent value themselves. Numbers become doubles.
std::optional<JsValue> jsValueFromJson(std::string_view json);
// Compact JSON. Invalid UTF-8 is replaced, numbers that JSON cannot hold (NaN,
// infinities) are null, and so is anything nested deeper than kJsonMaxDepth.
std::string jsonFromJsValue(const JsValue& value);

}  // namespace holmvik
