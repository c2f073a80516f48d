#pragma once

// JSON from outside (the network, stored files, pages) is parsed through here,
// so that no document nests deeper than the app can handle. The deepest
// document the app itself reads or writes nests 2 levels ({"key": {...}}); 64
// leaves room for any future format while keeping every recursive walk of a
// parsed value (nlohmann's dump, the conversions to the app's own values) a
// few dozen frames deep, far from any stack limit, sanitised builds included.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace holmvik {

inline constexpr std::size_t kJsonMaxDepth = 64;

// Whether no array or object in the text opens deeper than `maxDepth` levels
// (a scalar is level 0, "[]" is 1, "[[]]" is 2). One pass over the bytes,
// outside strings only, with constant memory, stopping at the first bracket
// past the bound. Exact for JSON text; for other text the answer does not
// matter, as the parser refuses it.
bool jsonDepthWithin(std::string_view text, std::size_t maxDepth = kJsonMaxDepth);

// nlohmann's parse without exceptions (comments not allowed), refusing text
// that nests deeper than `maxDepth`: the result is then discarded, exactly as
// for text that is not JSON, so callers treat it as malformed.
nlohmann::json parseBoundedJson(std::string_view text, std::size_t maxDepth = kJsonMaxDepth);

}  // namespace holmvik
