#include "desktop/ProxyResolver.h"

#include <gio/gio.h>

#include "support/ObjectRef.h"

namespace holmvik::gtk {

std::vector<std::string> ProxyResolver::proxiesFor(const std::string& url) {
  std::vector<std::string> proxies;
  // Not owned: the default resolver lives as long as the process.
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (!resolver) return {"direct://"};
  GError* failure = nullptr;
  const GStrv answers(g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &failure));
  const GErrorPtr error(failure);
  // A resolver that fails (a broken auto-config script) leaves nothing to
  // try, as it does for the web view.
  if (error || !answers) return proxies;
  for (char** answer = answers.get(); *answer; ++answer) proxies.emplace_back(*answer);
  return proxies;
}

}  // namespace holmvik::gtk
