/*
 * Checks the texts Notices gives for a key in the language Wording picks, with and without a
 * subject put into them. A subject is wrapped in the Unicode marks U+2068 and U+2069, which keep a
 * left-to-right path from disturbing the order of right-to-left text around it. Comparing with the
 * English text shows up entries left untranslated.
 */
#include <gtest/gtest.h>

#include <string>

#include "MacCore/Notices.h"

using holmvik::Notices;
using holmvik::Wording;

TEST(Notices, EveryLanguageHasEveryTextWithTheSubjectIsolated) {
  const std::string isolated = "\u2068/home/ada/Downloads/a.pdf\u2069";
  for (const auto language : Wording::languages()) {
    const Notices notices(Wording({std::string(language)}));
    for (const auto key : {Notices::Key::downloadSavedAt, Notices::Key::noApplicationForLink,
                           Notices::Key::downloadFailed, Notices::Key::downloadInsecure}) {
      const auto text = notices(key, "/home/ada/Downloads/a.pdf");
      EXPECT_NE(text.find(isolated), std::string::npos) << language;
      // A leftover %@ would mean the placeholder was not replaced by the subject.
      EXPECT_EQ(text.find("%@"), std::string::npos) << language;
    }
  }
  // A regional tag such as de-DE finds the German texts, and a language without texts, here sv,
  // falls back to English.
  EXPECT_EQ(Notices(Wording({"de-DE"}))(Notices::Key::noApplicationForLink, "mailto:a@b.c"),
            "Kein Programm auf diesem Computer kann \u2068mailto:a@b.c\u2069 öffnen");
  EXPECT_EQ(Notices(Wording({"sv"}))(Notices::Key::downloadSavedAt, "x"),
            "The download was saved as \u2068x\u2069");
}

TEST(Notices, TheMenuFindAndFailureTextsAreTranslatedAndTheCountIsIsolated) {
  const Notices english(Wording({"en"}));
  for (const auto language : {"de", "fr", "ar"}) {
    const Notices notices(Wording({language}));
    // Walks the enum by number from zoomIn to the end, so a key added behind zoomIn is covered
    // without a change here and needs a translation that differs from the English.
    for (std::size_t i = static_cast<std::size_t>(Notices::Key::zoomIn); i < Notices::keyCount;
         ++i) {
      const auto key = static_cast<Notices::Key>(i);
      EXPECT_FALSE(notices(key).empty()) << language << " " << i;
      EXPECT_NE(notices(key), english(key)) << language << " " << i;
    }
  }
  EXPECT_EQ(english(Notices::Key::findMatches, "12"), "Matches: \u206812\u2069");
  EXPECT_EQ(english(Notices::Key::tryAgain), "Try again");
}

TEST(Notices, TheBackgroundNoticeIsTranslatedInEveryLanguage) {
  const Notices english(Wording({"en"}));
  for (const auto key : {Notices::Key::backgroundTitle, Notices::Key::backgroundBody,
                         Notices::Key::backgroundQuit}) {
    for (const auto language : Wording::languages()) {
      const auto text = Notices(Wording({std::string(language)}))(key);
      EXPECT_FALSE(text.empty()) << language;
      // These texts take no subject, so an isolation mark in them would be a mistake.
      EXPECT_EQ(text.find("\u2068"), std::string::npos) << language;
      if (language != "en") {
        EXPECT_NE(text, english(key)) << language;
      }
    }
  }
}
