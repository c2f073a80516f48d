#pragma once

#include <webkit/webkit.h>

namespace holmvik::gtk {

// The app's one web context: every web view's page runs in a web process made
// by it. It carries a memory limit for those processes; a page that grows its
// process past the limit gets it ended (as a crash would), and the view loads
// the page again in a fresh one. Main thread; made on first use, kept for the
// life of the process.
WebKitWebContext* appWebContext();

// The limit's figures: the process is ended at `killAtMegabytes` (by
// WebProcessMemoryWatch, with the engine's own check as a slow second), and
// asked to release memory from a third of it on.
struct WebProcessLimits {
  unsigned killAtMegabytes;
};
WebProcessLimits webProcessLimits();

}  // namespace holmvik::gtk
