/*
 * Hands every caller the same constant settings, filled from the build configuration on first use.
 */
#include "BuildConfig.h"
#include "MacCore/Settings.h"

namespace holmvik {

const Settings& settings() {
  // Positional values: keep them in Settings' member order.
  static const Settings s{config::kServiceDomain,
                          config::kCallbackScheme,
                          config::kVersion,
                          config::kBuildNumber,
                          false,
                          0,
                          {}};
  return s;
}

}  // namespace holmvik
