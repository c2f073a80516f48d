#pragma once

#include <string>

#include "MacCore/Texts.h"

namespace holmvik {

// Why the workspace could not load, in the words the user is shown.
enum class LoadFailure { offline, notAnswering, certificate };

// A whole HTML document in the notices' language and direction that says what
// went wrong and offers "Try again", which reloads the failed address. A
// certificate problem is never offered as something to click through.
std::string loadFailurePage(const Texts& notices, LoadFailure cause);

}  // namespace holmvik
