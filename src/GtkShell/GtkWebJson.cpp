#include "GtkWebJson.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace holmvik::gtk {
namespace {

JsValue fromJson(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      return JsValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return JsValue(json.get<double>());
    case nlohmann::json::value_t::string:
      return JsValue(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      JsValue::Array array;
      for (const auto& item : json) array.push_back(fromJson(item));
      return JsValue(std::move(array));
    }
    case nlohmann::json::value_t::object: {
      JsValue::Object object;
      for (const auto& [key, item] : json.items()) object.emplace(key, fromJson(item));
      return JsValue(std::move(object));
    }
    default:
      return JsValue(nullptr);
  }
}

nlohmann::json toJson(const JsValue& value) {
  struct Visitor {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    // JSON has no NaN or infinity; the page would read them as null too.
    nlohmann::json operator()(double d) const {
      return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
    }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const JsValue::Array& a) const {
      auto array = nlohmann::json::array();
      for (const auto& item : a) array.push_back(toJson(item));
      return array;
    }
    nlohmann::json operator()(const JsValue::Object& o) const {
      auto object = nlohmann::json::object();
      for (const auto& [key, item] : o) object[key] = toJson(item);
      return object;
    }
  };
  return std::visit(Visitor{}, value.value);
}

}  // namespace

std::optional<JsValue> jsValueFromJson(const std::string& json) {
  auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return fromJson(parsed);
}

std::string jsonFromJsValue(const JsValue& value) {
  // Invalid UTF-8 from outside is replaced rather than thrown on.
  return toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace holmvik::gtk
