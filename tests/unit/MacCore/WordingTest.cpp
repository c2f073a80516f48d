/*
 * Checks the user-visible texts of Wording: which language is chosen, that the keys and their
 * names map both ways, and that the texts are complete and exactly spelled. A Wording is built
 * from a preference list, settles on one language, and is then called with a key and, for some
 * texts, a value to insert. Refusal reasons arrive as strings and are mapped onto the same keys.
 */
#include <gtest/gtest.h>

#include <set>

#include "MacCore/Unicode.h"
#include "MacCore/Wording.h"

using holmvik::Wording;
using Key = Wording::Key;

namespace {

Wording in(const char* language) {
  return Wording({language});
}

// The code points of a UTF-8 text, for exact checks of special characters.
std::u32string codePoints(const std::string& utf8) {
  // The text must be well-formed UTF-8, because the lead byte alone decides how many bytes are
  // read.
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    // The lead byte's length marker is masked off, then each following byte adds six bits. For the
    // bytes E2 80 A6, n is 3 and the mask 0x0f leaves 2; adding 0x00 gives 0x80, and adding 0x26
    // gives 0x2026, the ellipsis.
    char32_t cp = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    out += cp;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace

TEST(Wording, ChoosesTheFirstSupportedLanguageInTheUsersOrder) {
  struct Case {
    std::vector<std::string> preferred;
    const char* language;
  } cases[] = {
      {{"de-CH", "en"}, "de"},
      {{"en-GB"}, "en"},
      {{"ar-EG"}, "ar"},
      {{"es-ES", "fr-FR"}, "fr"},
      {{"fr-CA", "en-US"}, "fr"},
      {{"DE-at"}, "de"},
      {{"zh-Hans-CN"}, "en"},
      {{}, "en"},
      {{"e", "a", ""}, "en"},
      {{"ara", "de"}, "ar"},
      {{"english"}, "en"},
      // The first two characters, not bytes: "d" + "e with an accent" is no "de".
      {{"de\u0301-DE", "fr"}, "fr"},
      {{"ar\u0301", "de"}, "de"},
      {{"\u00e9n", "De"}, "de"},
  };
  // Two leading characters decide, in any case, so "ara" selects Arabic and "english" English.
  // Unsupported entries are passed over, as es-ES is before fr-FR, and a list with no match falls
  // back to English.
  for (const auto& c : cases) {
    const Wording wording(c.preferred);
    EXPECT_EQ(wording.language(), c.language) << ::testing::PrintToString(c.preferred);
    EXPECT_EQ(wording.rightToLeft(), std::string(c.language) == "ar");
  }
}

TEST(Wording, KeysAndRawValues) {
  const auto& keys = Wording::allCases();
  ASSERT_EQ(keys.size(), 27u);
  EXPECT_EQ(keys.front(), Key::emailTitle);
  EXPECT_EQ(keys[8], Key::signInTitle);
  EXPECT_EQ(keys.back(), Key::close);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The enum values must run from 0 in list order, so a key added in the middle shifts the later
    // ones and the fixed positions checked above.
    EXPECT_EQ(static_cast<std::size_t>(keys[i]), i);
    const std::string_view name = Wording::rawValue(keys[i]);
    names.insert(name);
    EXPECT_EQ(Wording::keyFromRawValue(name), keys[i]) << name;
  }
  // The set drops duplicates, so equal sizes mean that no two keys share a name.
  EXPECT_EQ(names.size(), keys.size());
  EXPECT_EQ(Wording::rawValue(Key::signInTitle), "signInTitle");
  // Names are matched with their exact case.
  EXPECT_EQ(Wording::keyFromRawValue("SignInTitle"), std::nullopt);
  EXPECT_EQ(Wording::keyFromRawValue(""), std::nullopt);
}

TEST(Wording, EveryKeyHasAWellFormedTextInEveryLanguage) {
  for (const auto language : Wording::languages()) {
    const Wording wording({std::string(language)});
    // An unsupported language would quietly fall back to English, and the loop below would then
    // check the English texts twice.
    ASSERT_EQ(wording.language(), language);
    for (const Key key : Wording::allCases()) {
      const std::string text = wording(key);
      EXPECT_FALSE(text.empty()) << language << " " << Wording::rawValue(key);
      // Text already in composed form is unchanged by NFC, so accents must not be stored as
      // separate combining marks.
      EXPECT_EQ(holmvik::unicode::nfc(text), text) << language << " " << Wording::rawValue(key);
      // Three dots and the straight apostrophe are ruled out in favour of the single characters
      // U+2026 and U+2019.
      EXPECT_EQ(text.find("..."), std::string::npos) << language << " " << Wording::rawValue(key);
      EXPECT_EQ(text.find('\''), std::string::npos) << language << " " << Wording::rawValue(key);
    }
    const std::string placeholder = wording(Key::emailPlaceholder);
    EXPECT_NE(placeholder.find('@'), std::string::npos) << language;
  }
  EXPECT_EQ(in("ar")(Key::emailPlaceholder), in("en")(Key::emailPlaceholder));
}

TEST(Wording, SpecialCharactersAreExact) {
  // Comparing code points makes look-alike characters differ and lets a failure show their
  // numbers.
  EXPECT_EQ(codePoints(in("en")(Key::checking)), U"Checking\u2026");
  EXPECT_EQ(codePoints(in("en")(Key::signOut)), U"Change company\u2026");
  EXPECT_EQ(codePoints(in("de")(Key::checking)), U"Wird gepr\u00fcft\u2026");
  EXPECT_EQ(codePoints(in("de")(Key::close)), U"Fenster schlie\u00dfen");
  EXPECT_EQ(codePoints(in("fr")(Key::signOut)), U"Changer d\u2019entreprise\u2026");
  EXPECT_EQ(codePoints(in("fr")(Key::edit)), U"\u00c9dition");
  EXPECT_EQ(codePoints(in("fr")(Key::malformed)),
            U"Ce n\u2019est pas une adresse e-mail compl\u00e8te.");
  EXPECT_EQ(codePoints(in("ar")(Key::checking)),
            U"\u062c\u0627\u0631\u064d \u0627\u0644\u062a\u062d\u0642\u0642\u2026");
  EXPECT_EQ(codePoints(in("ar")(Key::emailTitle)),
            U"\u0645\u0631\u062d\u0628\u064b\u0627 \u0628\u0643 \u0641\u064a Holmvik");
  EXPECT_EQ(in("en")(Key::notSetUp),
            "Your company does not use Holmvik yet. Check the address, or ask your administrator.");
  EXPECT_EQ(in("de")(Key::view), "Darstellung");
}

TEST(Wording, FillsThePlaceholder) {
  EXPECT_EQ(in("en")(Key::signInTitle, "Acme"), "Sign in to Acme");
  EXPECT_EQ(in("de")(Key::signInTitle, "Acme"), "Bei Acme anmelden");
  // The inserted value is taken literally: a %@ inside it is not filled again, and its percent
  // signs have no formatting meaning.
  EXPECT_EQ(in("fr")(Key::signInTitle, "%@ & 100%"), "Se connecter \u00e0 %@ & 100%");
  // An empty value still replaces the placeholder, leaving the space before it.
  EXPECT_EQ(in("en")(Key::signInTitle, ""), "Sign in to ");
  // A text without a placeholder ignores the value.
  EXPECT_EQ(in("en")(Key::next, "Acme"), "Continue");
}

TEST(Wording, RefusalTexts) {
  const Wording en = in("en");
  struct Case {
    const char* reason;
    Key key;
  } cases[] = {
      {"cancelled", Key::refusedCancelled},
      {"wrong_account", Key::refusedWrongAccount},
      {"shared_mailbox", Key::refusedSharedMailbox},
      {"expired", Key::refusedExpired},
      {"code_unknown", Key::refusedExpired},
      {"offline", Key::offline},
      {"failed", Key::refusedFailed},
      {"Cancelled", Key::refusedFailed},
      {" expired", Key::refusedFailed},
      {"", Key::refusedFailed},
  };
  // Reasons are compared exactly, so a capital letter or a leading space makes one unknown, and
  // unknown reasons get the general failure text. An expired and an unknown code share one text.
  for (const auto& c : cases) EXPECT_EQ(en.refusal(c.reason), en(c.key)) << c.reason;
  EXPECT_EQ(in("de").refusal("offline"), in("de")(Key::offline));
}
