/*
 * Checks the translated texts by looking them up through Texts, built either from a Wording of
 * preferred languages or from a single language name. The broader tests take their range from
 * kTextCount and Wording::languages(), so a new text or language is covered without editing them.
 * Placeholder substitution is also tested by itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MacCore/Texts.h"

using holmvik::kTextCount;
using holmvik::substitute;
using holmvik::Text;
using holmvik::Texts;
using holmvik::Wording;

// One text from each part of the catalogue, so that a lost context or a
// catalogue left out of the build shows as English.
TEST(Texts, EachLanguageReadsItsCatalogue) {
  struct Case {
    const char* language;
    Text text;
    const char* expected;
  };
  // The Swedish row expects English, the fallback for a language without a catalogue, and de-DE
  // shows that a region is served by its language's catalogue.
  const Case cases[] = {
      {"de-DE", Text::noApplicationForLink, "Kein Programm auf diesem Computer kann %@ öffnen"},
      {"de", Text::startAtLogin, "Beim Anmelden starten"},
      {"de", Text::browserWaitCancel, "Abbrechen"},
      {"de", Text::downloadShowInFolder, "Im Ordner anzeigen"},
      {"fr", Text::tryAgain, "Réessayer"},
      {"fr", Text::downloadOpen, "Ouvrir"},
      {"ar", Text::panelOk, "حسنًا"},
      {"ar", Text::mainMenu, "القائمة الرئيسية"},
      {"sv", Text::downloadFinished, "Downloaded %@"},
      {"en", Text::quit, "Quit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Texts(Wording({c.language}))(c.text), c.expected) << c.language;
  }
}

TEST(Texts, EveryTextHasItsOwnContextAndReadsInEveryLanguage) {
  std::set<std::string> contexts;
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const auto text = static_cast<Text>(i);
    // emplace reports false in second for a context already seen, so two texts sharing one fail
    // here.
    EXPECT_TRUE(contexts.emplace(Texts::context(text)).second) << Texts::context(text);
    for (const auto language : Wording::languages()) {
      EXPECT_FALSE(Texts(std::string(language))(text).empty()) << language << " " << i;
    }
  }
}

TEST(Texts, PathsAndLinksKeepTheirDirectionCountsGoAsGiven) {
  const std::string path = "/home/ada/Downloads/a.pdf";
  for (const auto language : Wording::languages()) {
    // Braces are needed: with parentheses this would declare a function taking a std::string named
    // language.
    const Texts texts{std::string(language)};
    for (const auto text : {Text::downloadFinished, Text::noApplicationForLink,
                            Text::downloadFailed, Text::downloadInsecure, Text::noFileManager}) {
      const auto said = texts(text, path);
      // U+2068 and U+2069 isolate the value's direction, so a left-to-right path keeps its order
      // inside an Arabic sentence.
      EXPECT_NE(said.find("\u2068" + path + "\u2069"), std::string::npos) << language;
      EXPECT_EQ(said.find("%@"), std::string::npos) << language;
    }
    EXPECT_EQ(texts(Text::backgroundBody).find("\u2068"), std::string::npos) << language;
  }
  EXPECT_EQ(Texts("en")(Text::unread, "3"), "Unread notifications: 3");
  EXPECT_EQ(Texts("en")(Text::findMatches, "12"), "Matches: \u206812\u2069");
}

TEST(Texts, SubstitutionScansOnlyTheText) {
  EXPECT_EQ(substitute("%@ and %@", "x"), "x and x");
  // The inserted value is itself the placeholder; a scan that went on over inserted text would
  // find it again.
  EXPECT_EQ(substitute("at %@", "%@"), "at %@");
  EXPECT_EQ(substitute("none", "x"), "none");
  EXPECT_EQ(substitute("%@", ""), "");
}
