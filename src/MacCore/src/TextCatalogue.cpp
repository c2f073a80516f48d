/*
 * Finds a text by language and context: the language code must match exactly, and the binary
 * search within its rows relies on their being sorted by context.
 */
#include "TextCatalogue.h"

#include <algorithm>

namespace holmvik::detail {

std::optional<std::string_view> translation(std::string_view language, std::string_view context) {
  for (const CatalogueLanguage& catalogue : catalogueLanguages()) {
    if (catalogue.code != language) continue;
    const auto row = std::lower_bound(
        catalogue.rows.begin(), catalogue.rows.end(), context,
        [](const CatalogueRow& entry, std::string_view wanted) { return entry.context < wanted; });
    if (row != catalogue.rows.end() && row->context == context) return row->text;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace holmvik::detail
