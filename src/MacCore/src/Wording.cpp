/*
 * Picks one of four languages from the user's preferences and looks up interface texts in it. The
 * constructor settles the language once, and each text lookup then turns it into a row of the
 * wording table and the key into a column. Names, keys and texts are tied together by position
 * alone, so their orders must agree.
 */
#include "MacCore/Wording.h"

#include <algorithm>
#include <cstddef>

#include "MacCore/Texts.h"
#include "MacCore/Unicode.h"
#include "WordingTable.h"

namespace holmvik {
namespace {

// Indexed by the numeric value of Key, so the order must follow the enum. A forgotten name would
// still compile and leave the last entry empty.
constexpr std::array<std::string_view, Wording::keyCount> kKeyNames{
    "emailTitle",
    "emailHint",
    "emailPlaceholder",
    "next",
    "checking",
    "notSetUp",
    "malformed",
    "unreachable",
    "signInTitle",
    "signInButton",
    "signingIn",
    "otherEmail",
    "refusedCancelled",
    "refusedWrongAccount",
    "refusedSharedMailbox",
    "refusedExpired",
    "refusedFailed",
    "offline",
    "downloaded",
    "quit",
    "hide",
    "reload",
    "signOut",
    "window",
    "edit",
    "view",
    "close",
};

std::size_t languageIndex(std::string_view language) {
  const auto& codes = Wording::languages();
  const auto it = std::find(codes.begin(), codes.end(), language);
  // An unknown code falls back to row 0, English; "fr" gives 2.
  return it == codes.end() ? 0 : static_cast<std::size_t>(it - codes.begin());
}

}  // namespace

const std::array<std::string_view, 4>& Wording::languages() {
  static constexpr std::array<std::string_view, 4> codes{"en", "de", "fr", "ar"};
  return codes;
}

const std::array<Wording::Key, Wording::keyCount>& Wording::allCases() {
  // Casting the counter works only while the enum values run from 0 without gaps.
  static constexpr auto keys = [] {
    std::array<Key, keyCount> all{};
    for (std::size_t i = 0; i < keyCount; ++i) all[i] = static_cast<Key>(i);
    return all;
  }();
  return keys;
}

std::string_view Wording::rawValue(Key key) {
  return kKeyNames[static_cast<std::size_t>(key)];
}

std::optional<Wording::Key> Wording::keyFromRawValue(std::string_view name) {
  const auto it = std::find(kKeyNames.begin(), kKeyNames.end(), name);
  // The match is exact, including case; an unknown name gives no key.
  if (it == kKeyNames.end()) return std::nullopt;
  return static_cast<Key>(it - kKeyNames.begin());
}

Wording::Wording(const std::vector<std::string>& preferred) : language_("en") {
  // Only the first two characters of each tag count, in the user's order:
  // characters as the user sees them, so "de" followed by a combining accent
  // is no "de".
  for (const std::string& tag : preferred) {
    const std::string code = unicode::lowercase(unicode::prefixGraphemes(tag, 2));
    const auto& codes = languages();
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
      // The first supported tag wins: {"pt-BR", "FR-ca"} skips "pt" and settles on "fr". Without a
      // match "en" stays.
      language_ = code;
      return;
    }
  }
}

std::string Wording::operator()(Key key) const {
  const std::string_view text =
      detail::wordingTable()[languageIndex(language_)][static_cast<std::size_t>(key)];
  // A text left empty in a translation appears in English instead.
  if (text.empty()) return std::string(detail::wordingTable()[0][static_cast<std::size_t>(key)]);
  return std::string(text);
}

std::string Wording::operator()(Key key, std::string_view argument) const {
  return substitute((*this)(key), argument);
}

std::string Wording::refusal(std::string_view reason) const {
  static constexpr std::pair<std::string_view, Key> kReasons[] = {
      {"cancelled", Key::refusedCancelled},          {"wrong_account", Key::refusedWrongAccount},
      {"shared_mailbox", Key::refusedSharedMailbox}, {"expired", Key::refusedExpired},
      {"code_unknown", Key::refusedExpired},         {"offline", Key::offline},
  };
  for (const auto& [code, key] : kReasons) {
    if (reason == code) return (*this)(key);
  }
  // Any unlisted reason, even an empty one, gets the general failure text.
  return (*this)(Key::refusedFailed);
}

}  // namespace holmvik
