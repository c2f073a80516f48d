#pragma once

#include <string>
#include <vector>

namespace holmvik {

// The spelling dictionaries for the user's preferred languages ("de-DE",
// "fr", most preferred first), chosen among the installed ones (hunspell
// names: "de_DE", "fr", "ar"). Per language: the exact region, else the
// language's home region ("de" takes "de_DE", "en" takes "en_US"), else the
// bare language, else its first region by name. Each dictionary once, in the
// order of the languages; a language without a dictionary is left out.
std::vector<std::string> spellingDictionaries(const std::vector<std::string>& preferredLanguages,
                                              const std::vector<std::string>& installed);

}  // namespace holmvik
