// Notification messages come from the page. The input is read the way the GTK
// backend reads a page's message (the logic library's jsValueFromJson, the very
// conversion the backend calls); anything else arrives as a text or as undefined.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>

#include "MacCore/BoundedJson.h"
#include "MacCore/JsValue.h"
#include "MacCore/NotificationBridge.h"
#include "MacCore/Unicode.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t depthOf(const holmvik::JsValue& value) {
  std::size_t deepest = 0;
  if (const auto* a = value.get<holmvik::JsValue::Array>()) {
    for (const auto& item : *a) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  if (const auto* o = value.get<holmvik::JsValue::Object>()) {
    for (const auto& [key, item] : *o) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nb = holmvik::NotificationBridge;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<holmvik::JsValue> body = holmvik::jsValueFromJson(text);
  if (body) {
    check(depthOf(*body) <= holmvik::kJsonMaxDepth);
    // What the app hands back to the page reads back as the same value.
    check(holmvik::jsValueFromJson(holmvik::jsonFromJsValue(*body)) == body);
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
