#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace holmvik::detail {

struct CatalogueRow {
  std::string_view context;
  std::string_view text;
};

struct CatalogueLanguage {
  std::string_view code;
  std::span<const CatalogueRow> rows;  // sorted by context
};

// The languages of po/, compiled in at build time (generated).
std::span<const CatalogueLanguage> catalogueLanguages();

// The translation of the entry named `context` into `language`, if its
// catalogue has one.
std::optional<std::string_view> translation(std::string_view language, std::string_view context);

}  // namespace holmvik::detail
