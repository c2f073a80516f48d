#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MacCore/SpellingDictionaries.h"

using holmvik::spellingDictionaries;
using Names = std::vector<std::string>;

TEST(SpellingDictionaries, PicksOneInstalledDictionaryPerPreferredLanguage) {
  // What Debian's hunspell-en-us, -de-de, -fr and -ar install, in part.
  const Names debian = {"ar",    "ar_EG", "ar_SA", "de_AT", "de_CH", "de_DE",
                        "en_US", "fr",    "fr_BE", "fr_CA", "fr_FR", "fr_CH"};
  const struct {
    Names preferred;
    Names installed;
    Names expected;
  } cases[] = {
      {{"en-US"}, debian, {"en_US"}},
      {{"de-CH", "en"}, debian, {"de_CH", "en_US"}},
      {{"de-BE"}, debian, {"de_DE"}},                          // region missing: home region
      {{"de"}, debian, {"de_DE"}},                             // no region: home region
      {{"fr"}, debian, {"fr_FR"}},                             // home region before bare
      {{"ar"}, debian, {"ar"}},                                // no ar_AR: the bare one
      {{"ar-SA"}, debian, {"ar_SA"}},                          //
      {{"en-GB"}, {"en_AU", "en_ZA"}, {"en_AU"}},              // first region by name
      {{"sr-Latn-RS"}, {"sr_RS", "sr"}, {"sr_RS"}},            // script subtag skipped
      {{"de-DE", "de-AT", "de"}, debian, {"de_DE", "de_AT"}},  // each once, in order
      {{"sv", "fr-CA"}, debian, {"fr_CA"}},                    // no Swedish dictionary
      {{"", "x", "e1", "english"}, debian, {}},                // not language tags
      {{"en"}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spellingDictionaries(c.preferred, c.installed), c.expected)
        << testing::PrintToString(c.preferred) << " in " << testing::PrintToString(c.installed);
  }
}
