#pragma once

// Texts out of the page's values, read with a size bound: a page can post a
// string of hundreds of megabytes, and copying and reading it holds the main loop.

#include <gio/gio.h>
#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

namespace holmvik::gtk {

// The string under `name` of `object`; none when there is no such string or it
// is longer than `maxLength` (in the page's own units, UTF-16 code units). The
// length is read before anything of the string is copied.
std::optional<std::string> boundedStringProperty(JSCValue* object, const char* name,
                                                 std::size_t maxLength);

}  // namespace holmvik::gtk
