#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace holmvik {

// The app's own texts in English, German, French and Arabic. The language is
// chosen once from the user's preferred languages.
class Wording {
 public:
  enum class Key {
    emailTitle,
    emailHint,
    emailPlaceholder,
    next,
    checking,
    notSetUp,
    malformed,
    unreachable,
    signInTitle,
    signInButton,
    signingIn,
    otherEmail,
    refusedCancelled,
    refusedWrongAccount,
    refusedSharedMailbox,
    refusedExpired,
    refusedFailed,
    offline,
    downloaded,
    quit,
    hide,
    reload,
    signOut,
    window,
    edit,
    view,
    close,
  };
  static constexpr std::size_t keyCount = 27;

  // "en", "de", "fr", "ar", in this order.
  static const std::array<std::string_view, 4>& languages();
  static const std::array<Key, keyCount>& allCases();
  static std::string_view rawValue(Key key);
  static std::optional<Key> keyFromRawValue(std::string_view name);

  explicit Wording(const std::vector<std::string>& preferred);

  const std::string& language() const { return language_; }
  bool rightToLeft() const { return language_ == "ar"; }

  std::string operator()(Key key) const;
  // Replaces every "%@" of the key's text by `argument`, inserted as given.
  std::string operator()(Key key, std::string_view argument) const;
  // The text for a refusal reason, compared exactly.
  std::string refusal(std::string_view reason) const;

  friend bool operator==(const Wording&, const Wording&) = default;

 private:
  std::string language_;
};

// The user's preferred languages on Linux, most preferred first, read from
// LANGUAGE (a colon-separated list, honoured unless the locale is C/POSIX),
// then LC_ALL, LC_MESSAGES and LANG. "de_DE.UTF-8" becomes "de-DE"; "C" and
// "POSIX" give nothing. `getenv` is injectable for tests.
std::vector<std::string> preferredLanguagesFromEnvironment(
    const std::function<const char*(const char*)>& getenv);

}  // namespace holmvik
