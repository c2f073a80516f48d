/*
 * Turns the values a page posts into typed notification messages and builds the scripts that go
 * back to it. message() accepts the kinds "ask", "close" and "show", cuts their texts to fixed
 * limits and yields nothing for other input. script() fills the bridge script with the handler
 * name and a permission word, and clickedScript() tells the page which notification was clicked.
 */
#include "MacCore/NotificationBridge.h"

#include <nlohmann/json.hpp>

#include "MacCore/PageScript.h"
#include "MacCore/Unicode.h"

namespace holmvik::NotificationBridge {
namespace detail {
// resources/notification-bridge.js, compiled in.
extern const std::string_view kNotificationBridge;
}  // namespace detail

namespace {

constexpr std::size_t kIdLimit = 40;
constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kBodyLimit = 1000;
constexpr std::size_t kTagLimit = 100;

// The text under `key` cut to `limit` characters; "" when absent or not a text.
std::string textMember(const JsValue::Object& object, const std::string& key, std::size_t limit) {
  const auto it = object.find(key);
  if (it == object.end()) return {};
  const auto* text = it->second.get<std::string>();
  return text ? unicode::prefixGraphemes(*text, limit) : std::string();
}

}  // namespace

std::string Shown::identifier() const {
  // Two notifications with the same tag share one identifier whatever their ids: tag "chat" gives
  // "tag:chat".
  return tag.empty() ? id : "tag:" + tag;
}

std::string_view rawValue(Permission permission) {
  switch (permission) {
    case Permission::granted:
      return "granted";
    case Permission::denied:
      return "denied";
    case Permission::notAsked:
      // The Web Notifications API calls this state "default".
      return "default";
  }
  return "default";
}

std::optional<Permission> permissionFromRawValue(std::string_view raw) {
  for (const Permission p : {Permission::granted, Permission::denied, Permission::notAsked}) {
    // Comparing against rawValue() keeps both directions in step; the match is exact, so "Granted"
    // gives nothing.
    if (raw == rawValue(p)) return p;
  }
  return std::nullopt;
}

std::optional<Message> message(const std::optional<JsValue>& body) {
  if (!body) return std::nullopt;
  const auto* object = body->get<JsValue::Object>();
  if (!object) return std::nullopt;
  const auto kindMember = object->find("kind");
  if (kindMember == object->end()) return std::nullopt;
  const auto* kind = kindMember->second.get<std::string>();
  if (!kind) return std::nullopt;

  if (*kind == "ask") return Ask{};
  if (*kind == "close") {
    std::string id = textMember(*object, "id", kIdLimit);
    if (id.empty()) return std::nullopt;
    return Close{std::move(id)};
  }
  if (*kind == "show") {
    Shown shown;
    shown.id = textMember(*object, "id", kIdLimit);
    // Only the id is required; a missing title, body or tag simply stays "".
    if (shown.id.empty()) return std::nullopt;
    shown.title = textMember(*object, "title", kTitleLimit);
    shown.body = textMember(*object, "body", kBodyLimit);
    shown.tag = textMember(*object, "tag", kTagLimit);
    if (const auto it = object->find("requireInteraction"); it != object->end()) {
      // A value that is not a boolean leaves the member's initial value in place.
      if (const auto* flag = it->second.get<bool>()) shown.requireInteraction = *flag;
    }
    return Show{std::move(shown)};
  }
  return std::nullopt;
}

std::string script(Permission permission) {
  return pagescript::fill(detail::kNotificationBridge,
                          {{"HANDLER", handlerName}, {"PERMISSION", rawValue(permission)}});
}

std::string clickedScript(std::string_view id) {
  // The id reaches the page only as a JSON string literal, so no character of it can end the
  // literal. Invalid UTF-8 is replaced rather than thrown on.
  std::string json;
  try {
    // The id is wrapped in an array and read back with [0]: id "a" gives ["a"][0].
    json = nlohmann::json::array({std::string(id)})
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    // [][0] is undefined in JavaScript, so the script built below still parses.
    json = "[]";
  }
  // The && makes this do nothing on a page where the bridge object does not exist.
  return "window.__holmvikNotifications && window.__holmvikNotifications.clicked(" + json + "[0]);";
}

}  // namespace holmvik::NotificationBridge
