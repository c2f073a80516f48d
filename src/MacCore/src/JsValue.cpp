/*
 * Converts between JSON text and JsValue trees, with nlohmann::json as the step between. Reading
 * goes from parseBoundedJson to fromJson, writing from toJson to dump. Both recursions count depth
 * from 0 at the root, but they treat a container that sits too deep differently: reading gives up
 * the whole value, while writing puts null in its place and keeps the rest.
 */
#include "MacCore/JsValue.h"

#include <cmath>

#include "MacCore/BoundedJson.h"

namespace holmvik {
namespace {

// Recursive, but never deeper than kJsonMaxDepth levels: parseBoundedJson has
// refused deeper text, and the depth is checked here again for any other value.
std::optional<JsValue> fromJson(const nlohmann::json& json, std::size_t depth) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      return JsValue(json.get<bool>());
    // The three number kinds all become double, so an integer beyond 2^53 may be rounded:
    // 9007199254740993 arrives as 9007199254740992.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return JsValue(json.get<double>());
    case nlohmann::json::value_t::string:
      return JsValue(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      if (depth >= kJsonMaxDepth) return std::nullopt;
      JsValue::Array array;
      array.reserve(json.size());
      for (const auto& item : json) {
        auto converted = fromJson(item, depth + 1);
        // One refused item fails the whole conversion, so a caller doesn't get a tree with parts
        // silently left out.
        if (!converted) return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return JsValue(std::move(array));
    }
    case nlohmann::json::value_t::object: {
      if (depth >= kJsonMaxDepth) return std::nullopt;
      JsValue::Object object;
      for (const auto& [key, item] : json.items()) {
        auto converted = fromJson(item, depth + 1);
        if (!converted) return std::nullopt;
        object.emplace(key, std::move(*converted));
      }
      return JsValue(std::move(object));
    }
    // JSON null ends up here.
    default:
      return JsValue(nullptr);
  }
}

nlohmann::json toJson(const JsValue& value, std::size_t depth) {
  if (const auto* b = value.get<bool>()) return *b;
  // JSON has no NaN or infinity; the page would read them as null too.
  if (const auto* d = value.get<double>()) {
    return std::isfinite(*d) ? nlohmann::json(*d) : nlohmann::json(nullptr);
  }
  if (const auto* s = value.get<std::string>()) return *s;
  if (const auto* a = value.get<JsValue::Array>()) {
    if (depth >= kJsonMaxDepth) return nullptr;
    auto array = nlohmann::json::array();
    for (const auto& item : *a) array.push_back(toJson(item, depth + 1));
    return array;
  }
  if (const auto* o = value.get<JsValue::Object>()) {
    if (depth >= kJsonMaxDepth) return nullptr;
    auto object = nlohmann::json::object();
    for (const auto& [key, item] : *o) object[key] = toJson(item, depth + 1);
    return object;
  }
  return nullptr;
}

}  // namespace

std::optional<JsValue> jsValueFromJson(std::string_view json) {
  const nlohmann::json parsed = parseBoundedJson(json);
  // Refused text gives nullopt, whereas the valid text "null" gives a JsValue that holds null.
  if (parsed.is_discarded()) return std::nullopt;
  return fromJson(parsed, 0);
}

std::string jsonFromJsValue(const JsValue& value) {
  // Invalid UTF-8 from outside is replaced rather than thrown on.
  return toJson(value, 0).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace holmvik
