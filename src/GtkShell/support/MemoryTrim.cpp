#include "support/MemoryTrim.h"

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace holmvik::gtk {
namespace {

// Long enough for the frames after a load to be drawn and their buffers freed.
constexpr std::chrono::seconds kSettle{2};
MemoryTrim* processTrim = nullptr;

}  // namespace

MemoryTrim::MemoryTrim(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {
  processTrim = this;
}

MemoryTrim::~MemoryTrim() {
  if (pending_ != 0) dispatcher_.cancel(pending_);
  if (processTrim == this) processTrim = nullptr;
}

void MemoryTrim::soon() {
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
