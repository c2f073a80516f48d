#pragma once

#include "Platform/Dispatcher.h"

namespace holmvik::gtk {

// Hands the window process's free heap back to the system once things have
// settled: a page load builds and drops large buffers, and the C library keeps
// the heap at its high-water mark for as long as a small live block sits
// above the freed space. Main thread only; calls close together make one trim.
//
// The heap is the process's, so the trim is too: the platform makes the one
// instance over its dispatcher, and trimMemorySoon() reaches it.
class MemoryTrim {
 public:
  explicit MemoryTrim(platform::Dispatcher& dispatcher);
  ~MemoryTrim();
  MemoryTrim(const MemoryTrim&) = delete;
  MemoryTrim& operator=(const MemoryTrim&) = delete;

  void soon();

 private:
  platform::Dispatcher& dispatcher_;
  platform::Dispatcher::TimerId pending_ = 0;
};

// Through the process's trim; does nothing while there is none.
void trimMemorySoon();

}  // namespace holmvik::gtk
