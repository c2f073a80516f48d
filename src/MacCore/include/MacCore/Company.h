#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace holmvik {

// A company whose workspace the app shows. Equality compares both texts under
// Unicode canonical equivalence; letter case matters.
struct Company {
  std::string name;
  std::string host;

  friend bool operator==(const Company& a, const Company& b);

  // The JSON form: exactly the string members "name" and "host".
  std::string toJson() const;
  // Reads the JSON form; both members must be strings, others are ignored.
  static std::optional<Company> fromJson(std::string_view json);
  static std::optional<Company> fromJson(const nlohmann::json& object);
};

struct CompanyHash {
  std::size_t operator()(const Company& c) const;
};

}  // namespace holmvik

template <>
struct std::hash<holmvik::Company> : holmvik::CompanyHash {};
