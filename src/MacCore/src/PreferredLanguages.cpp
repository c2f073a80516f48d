#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MacCore/Wording.h"

namespace holmvik {
namespace {

// "de_DE.UTF-8@euro" -> "de-DE"; none for empty, "C" and "POSIX" locales.
std::optional<std::string> languageTag(std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  std::string tag(locale.substr(0, end));
  if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::string_view value(const std::function<const char*(const char*)>& getenv, const char* name) {
  const char* v = getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

}  // namespace

std::vector<std::string> preferredLanguagesFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
  // The locale that decides messages, as gettext picks it.
  std::string_view locale = value(getenv, "LC_ALL");
  if (locale.empty()) locale = value(getenv, "LC_MESSAGES");
  if (locale.empty()) locale = value(getenv, "LANG");
  const std::optional<std::string> localeTag = languageTag(locale);

  std::vector<std::string> languages;
  // Like gettext, LANGUAGE counts only when a real locale is set: under C or
  // POSIX the user has asked for untranslated texts.
  if (localeTag) {
    const std::string_view list = value(getenv, "LANGUAGE");
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t colon = list.find(':', start);
      const std::size_t end = colon == std::string_view::npos ? list.size() : colon;
      if (auto tag = languageTag(list.substr(start, end - start))) {
        languages.push_back(std::move(*tag));
      }
      start = end + 1;
    }
    languages.push_back(*localeTag);
  }
  return languages;
}

}  // namespace holmvik
