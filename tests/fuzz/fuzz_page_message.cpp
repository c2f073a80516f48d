// Notification messages come from the page. The input is read as JSON and converted the way a
// web view converts a page's object; anything else arrives as a text or as undefined.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "MacCore/JsValue.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/Unicode.h"

namespace {

holmvik::JsValue convert(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return holmvik::JsValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return holmvik::JsValue(j.get<double>());
    case nlohmann::json::value_t::string:
      return holmvik::JsValue(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      holmvik::JsValue::Array a;
      for (const auto& e : j) a.push_back(convert(e));
      return holmvik::JsValue(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      holmvik::JsValue::Object o;
      for (const auto& [k, v] : j.items()) o.emplace(k, convert(v));
      return holmvik::JsValue(std::move(o));
    }
    default:
      return holmvik::JsValue(nullptr);
  }
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nb = holmvik::NotificationBridge;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<holmvik::JsValue> body;
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_discarded()) {
    body = convert(json);
  } else if (!text.empty() && text.front() == 's') {
    body = holmvik::JsValue(std::string(text.substr(1)));
  }

  const auto message = nb::message(body);
  if (!message) return 0;
  using holmvik::unicode::graphemeCount;
  if (const auto* show = std::get_if<nb::Show>(&*message)) {
    const auto& s = show->shown;
    check(!s.id.empty() && graphemeCount(s.id) <= 40);
    check(graphemeCount(s.title) <= 200 && graphemeCount(s.body) <= 1000);
    check(graphemeCount(s.tag) <= 100);
    check(!s.identifier().empty());
    (void)nb::clickedScript(s.id);
  } else if (const auto* close = std::get_if<nb::Close>(&*message)) {
    check(!close->id.empty() && graphemeCount(close->id) <= 40);
    const std::string script = nb::clickedScript(close->id);
    // The id stays one JSON string literal.
    const std::string_view prefix =
        "window.__holmvikNotifications && window.__holmvikNotifications.clicked(";
    check(script.size() > prefix.size() + 5);
    const auto literal = nlohmann::json::parse(
        script.substr(prefix.size(), script.size() - prefix.size() - 5), nullptr, false);
    check(literal.is_array() && literal.size() == 1 && literal[0].is_string());
  }
  return 0;
}
