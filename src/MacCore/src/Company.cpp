/*
 * Defines when two companies are equal, a hash to match, and a JSON form with the string members
 * "name" and "host". Equality and hash both go by canonical Unicode forms, so an "é" written as
 * one code point equals an "e" followed by a combining accent. Reading JSON checks only its shape;
 * whether the name and host are acceptable is for the caller to check.
 */
#include "MacCore/Company.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "MacCore/BoundedJson.h"
#include "MacCore/Unicode.h"

namespace holmvik {

bool operator==(const Company& a, const Company& b) {
  return unicode::canonicallyEqual(a.name, b.name) && unicode::canonicallyEqual(a.host, b.host);
}

std::size_t CompanyHash::operator()(const Company& c) const {
  // Hash the canonical forms so that the hash agrees with equality.
  const std::size_t h1 = std::hash<std::string>{}(unicode::nfc(c.name));
  const std::size_t h2 = std::hash<std::string>{}(unicode::nfc(c.host));
  return h1 ^ (h2 + 0x9e3779b97f4a7c15ULL + (h1 << 6) + (h1 >> 2));
}

std::string Company::toJson() const {
  // Invalid UTF-8 is replaced rather than thrown on.
  return nlohmann::json{{"name", name}, {"host", host}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Company> Company::fromJson(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  // Further members of the object are ignored.
  const auto name = object.find("name");
  const auto host = object.find("host");
  if (name == object.end() || host == object.end()) return std::nullopt;
  if (!name->is_string() || !host->is_string()) return std::nullopt;
  return Company{name->get<std::string>(), host->get<std::string>()};
}

std::optional<Company> Company::fromJson(std::string_view json) {
  const nlohmann::json parsed = parseBoundedJson(json);
  // Broken and too deeply nested text both arrive here as discarded.
  if (parsed.is_discarded()) return std::nullopt;
  return fromJson(parsed);
}

}  // namespace holmvik
