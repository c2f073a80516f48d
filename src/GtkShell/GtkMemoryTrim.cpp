#include "GtkMemoryTrim.h"

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace holmvik::gtk {
namespace {

// Long enough for the frames after a load to be drawn and their buffers freed.
constexpr std::chrono::seconds kSettle{2};
GtkMemoryTrim* processTrim = nullptr;

}  // namespace

GtkMemoryTrim::GtkMemoryTrim(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {
  processTrim = this;
}

GtkMemoryTrim::~GtkMemoryTrim() {
  if (pending_ != 0) dispatcher_.cancel(pending_);
  if (processTrim == this) processTrim = nullptr;
}

void GtkMemoryTrim::soon() {
  if (pending_ != 0) return;
  pending_ = dispatcher_.after(kSettle, [this] {
    pending_ = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  });
}

void trimMemorySoon() {
  if (processTrim) processTrim->soon();
}

}  // namespace holmvik::gtk
