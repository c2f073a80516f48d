#pragma once

namespace holmvik::gtk {

// Hands the window process's free heap back to the system once things have
// settled: a page load builds and drops large buffers, and the C library keeps
// the heap at its high-water mark for as long as a small live block sits
// above the freed space. Main thread only; calls close together make one trim.
void trimMemorySoon();

}  // namespace holmvik::gtk
