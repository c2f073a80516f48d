#pragma once

#include <glib.h>

#include <cstddef>
#include <string>

namespace holmvik::gtk {

// The app icon as a status item's pixmaps (D-Bus type a(iiay): width, height,
// ARGB32 in network byte order), in the small sizes trays draw, from the icon
// bitmaps compiled into the binary: a tray that cannot find the icon by name
// (no package installed) still shows it. With a count above zero, each carries
// a badge with the number ("9+" past nine). A new floating value; an empty
// array when the binary holds no bitmaps.
GVariant* statusIconPixmaps(const std::string& iconName, std::size_t count);

}  // namespace holmvik::gtk
