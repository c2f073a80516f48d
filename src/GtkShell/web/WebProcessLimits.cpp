#include "web/WebProcessLimits.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "support/ObjectRef.h"

namespace holmvik::gtk {
namespace {

// A workspace page (chat, calls, documents) keeps its process in the low
// hundreds of megabytes; 3 GiB is the engine's own ceiling for its limit and
// far above that. On a computer with little memory, half of it.
constexpr unsigned kLimitMegabytes = 3072;

using SettingsPtr = GBoxed<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_get_type>;

unsigned physicalMegabytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<unsigned>(static_cast<unsigned long long>(pages) *
                               static_cast<unsigned long long>(size) / (1024ULL * 1024ULL));
}

}  // namespace

WebProcessLimits webProcessLimits() {
  const unsigned physical = physicalMegabytes();
  const unsigned limit = physical == 0 ? kLimitMegabytes : std::min(kLimitMegabytes, physical / 2);
  return {limit};
}

WebKitWebContext* appWebContext() {
  static const GRef<WebKitWebContext> context = [] {
    const WebProcessLimits limits = webProcessLimits();
    SettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), limits.killAtMegabytes);
    // Caches are released from a third and from a half of the limit on (the
    // engine's own fractions); at the limit the process is ended.
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 1.0);
    // The engine's own look stays at its default pace (30 s): it measures
    // inside the page's process, which costs that process CPU at every look.
    // WebProcessMemoryWatch catches a fast runaway from outside.
    return GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings.get(), nullptr)));
  }();
  return context.get();
}

}  // namespace holmvik::gtk
