#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "MacCore/JsValue.h"

namespace holmvik::NotificationBridge {

inline constexpr std::string_view handlerName = "holmvikNotify";

struct Shown {
  std::string id;     // never empty, at most 40 characters
  std::string title;  // at most 200
  std::string body;   // at most 1000
  std::string tag;    // at most 100
  bool requireInteraction = false;

  // "tag:" + tag when tagged, else the id.
  std::string identifier() const;
  friend bool operator==(const Shown&, const Shown&) = default;
};

struct Show {
  Shown shown;
  friend bool operator==(const Show&, const Show&) = default;
};
struct Close {
  std::string id;
  friend bool operator==(const Close&, const Close&) = default;
};
struct Ask {
  friend bool operator==(const Ask&, const Ask&) = default;
};
using Message = std::variant<Show, Close, Ask>;

enum class Permission { granted, denied, notAsked };
std::string_view rawValue(Permission permission);
std::optional<Permission> permissionFromRawValue(std::string_view raw);

// None when the body is rejected.
std::optional<Message> message(const std::optional<JsValue>& body);
// The page script for the permission.
std::string script(Permission permission);
// The script that reports a click on notification `id` into the page.
std::string clickedScript(std::string_view id);

}  // namespace holmvik::NotificationBridge
