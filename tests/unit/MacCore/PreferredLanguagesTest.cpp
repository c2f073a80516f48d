/*
 * Checks how locale environment variables become an ordered list of language tags, and that
 * Wording can choose from that list. The environment is a plain map handed in through a lookup
 * function, so the process's real variables play no part.
 */
#include <gtest/gtest.h>

#include <map>

#include "MacCore/Wording.h"

namespace {

std::vector<std::string> languagesFrom(const std::map<std::string, std::string>& env) {
  // An absent name gives a null pointer, as getenv does, which keeps unset apart from set but
  // empty. The returned pointers lead into the map, which outlives the call.
  return holmvik::preferredLanguagesFromEnvironment([&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

}  // namespace

TEST(PreferredLanguages, FollowsGettextOrder) {
  using V = std::vector<std::string>;
  struct Case {
    std::map<std::string, std::string> env;
    V expected;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
      {{{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
      {{{"LANG", "fr_FR@euro"}}, {"fr-FR"}},
      {{{"LANG", "ar"}}, {"ar"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr-FR"}},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ar_EG.UTF-8"}}, {"ar-EG"}},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, {"de-DE"}},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr_CA:de::C:ar"}}, {"fr-CA", "de", "ar", "en-US"}},
      // Under the C locale LANGUAGE is ignored, as gettext does.
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, {}},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "fr_FR"}, {"LANGUAGE", "de"}}, {}},
      {{{"LANGUAGE", "de"}}, {}},
  };
  // With LANG en_US.UTF-8 and LANGUAGE fr_CA:de::C:ar, the empty and C entries drop out and the
  // locale's own en-US comes last.
  for (const auto& c : cases) {
    EXPECT_EQ(languagesFrom(c.env), c.expected) << ::testing::PrintToString(c.env);
  }
}

TEST(PreferredLanguages, FeedTheLanguageChoice) {
  const auto preferred = languagesFrom({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "es:fr_FR"}});
  EXPECT_EQ(holmvik::Wording(preferred).language(), "fr");
}
