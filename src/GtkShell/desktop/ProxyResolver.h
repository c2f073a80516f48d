#pragma once

#include <string>
#include <vector>

#include "Platform/ProxyResolver.h"

namespace holmvik::gtk {

// GLib's default proxy resolver, the one WebKit's network process asks too:
// GNOME's proxy settings (manual, auto-config script), else the environment's
// *_proxy variables, as the desktop's GIO modules decide. GLib makes it at the
// first question, on whichever thread asks; its settings are still watched
// from the main loop, which is the default context of every thread here.
class ProxyResolver final : public platform::ProxyResolver {
 public:
  std::vector<std::string> proxiesFor(const std::string& url) override;
};

}  // namespace holmvik::gtk
