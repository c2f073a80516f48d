/*
 * Turns a list of preferred language tags into names of installed dictionaries, keeping the order
 * of preference. Each tag is reduced to language and region, then matched against names such as
 * "en_US", from the exact region down to any region of the language. A tag yields at most one
 * dictionary, and one that several tags lead to is listed once.
 */
#include "MacCore/SpellingDictionaries.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "MacCore/Ascii.h"

namespace holmvik {
namespace {

struct Tag {
  std::string language;  // lower case
  std::string region;    // upper case, may be empty
};

bool allOf(std::string_view text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(),
                     [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::optional<Tag> parse(std::string_view tag) {
  Tag out;
  std::size_t index = 0;
  while (!tag.empty()) {
    const auto end = tag.find_first_of("-_");
    const std::string_view part = tag.substr(0, end);
    if (index == 0) {
      // Without a language of two or three letters the whole tag is given up; later parts that do
      // not fit merely end the reading.
      if (part.size() < 2 || part.size() > 3 || !allOf(part, std::isalpha)) return std::nullopt;
      out.language = asciiLowercase(part);
    } else if ((part.size() == 2 && allOf(part, std::isalpha)) ||
               (part.size() == 3 && allOf(part, std::isdigit))) {
      for (const char c : part) out.region += static_cast<char>(std::toupper(c));
      break;
    }
    // A script subtag ("Latn") sits between language and region.
    if (index > 0 && part.size() != 4) break;
    // In "zh-Hant-TW", "Hant" has four characters and is passed over, so "TW" is still found as
    // the region.
    ++index;
    if (end == std::string_view::npos) break;
    tag.remove_prefix(end + 1);
  }
  return out;
}

// Where a language without a region is most at home, when that is not its
// own code in capitals.
std::string homeRegion(const std::string& language) {
  if (language == "en") return "US";
  std::string upper;
  for (const char c : language) upper += static_cast<char>(std::toupper(c));
  return upper;
}

std::optional<std::string> choose(const Tag& tag, const std::vector<std::string>& installed) {
  const auto has = [&](const std::string& name) {
    return std::find(installed.begin(), installed.end(), name) != installed.end();
  };
  const std::string prefix = tag.language + "_";
  // With "en-AU" the order is "en_AU", "en_US", "en", then the first other "en_" name in byte
  // order.
  if (!tag.region.empty() && has(prefix + tag.region)) return prefix + tag.region;
  if (has(prefix + homeRegion(tag.language))) return prefix + homeRegion(tag.language);
  if (has(tag.language)) return tag.language;
  std::optional<std::string> first;
  for (const auto& name : installed) {
    // Taking the smallest name makes the result independent of the order of the installed list.
    if (name.rfind(prefix, 0) == 0 && (!first || name < *first)) first = name;
  }
  return first;
}

}  // namespace

std::vector<std::string> spellingDictionaries(const std::vector<std::string>& preferredLanguages,
                                              const std::vector<std::string>& installed) {
  std::vector<std::string> chosen;
  for (const auto& preferred : preferredLanguages) {
    const auto tag = parse(preferred);
    if (!tag) continue;
    const auto dictionary = choose(*tag, installed);
    if (dictionary && std::find(chosen.begin(), chosen.end(), *dictionary) == chosen.end()) {
      chosen.push_back(*dictionary);
    }
  }
  return chosen;
}

}  // namespace holmvik
