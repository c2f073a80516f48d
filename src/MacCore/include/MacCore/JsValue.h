#pragma once

#include <cstddef>
#include <map>
#include <string>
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

  JsValue() = default;
  JsValue(std::nullptr_t) {}
  JsValue(bool b) : value(b) {}
  JsValue(double d) : value(d) {}
  JsValue(int i) : value(static_cast<double>(i)) {}
  JsValue(const char* s) : value(std::string(s)) {}
  JsValue(std::string s) : value(std::move(s)) {}
  JsValue(Array a) : value(std::move(a)) {}
  JsValue(Object o) : value(std::move(o)) {}

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  friend bool operator==(const JsValue&, const JsValue&) = default;
};

}  // namespace holmvik
