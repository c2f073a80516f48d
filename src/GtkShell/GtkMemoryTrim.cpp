#include "GtkMemoryTrim.h"

#include <glib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace holmvik::gtk {
namespace {

// Long enough for the frames after a load to be drawn and their buffers freed.
constexpr guint kSettleSeconds = 2;
guint pending = 0;

gboolean trim(gpointer) {
  pending = 0;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return G_SOURCE_REMOVE;
}

}  // namespace

void trimMemorySoon() {
  if (pending != 0) return;
  pending = g_timeout_add_seconds_full(G_PRIORITY_LOW, kSettleSeconds, &trim, nullptr, nullptr);
}

}  // namespace holmvik::gtk
