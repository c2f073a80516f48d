#pragma once

#include <curl/curl.h>

#include "MacCore/HttpSession.h"

namespace holmvik {

// What a failed curl transfer means to the callers.
TransportError transportErrorOf(CURLcode code);

}  // namespace holmvik
