#include "support/WebRenderer.h"

#include <glib.h>

#include <system_error>
#include <utility>

namespace holmvik::gtk {

GraphicsFacts readGraphicsFacts(const std::filesystem::path& root) {
  GraphicsFacts facts;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root / "dev/dri", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) facts.renderNode = true;
  }
  // Written by NVIDIA's kernel module (closed and open alike) and by no other
  // driver; nouveau has none.
  facts.nvidiaProprietary = std::filesystem::exists(root / "proc/driver/nvidia/version", error);
  return facts;
}

bool dmabufRendererShows(const GraphicsFacts& facts) {
  return facts.renderNode && !facts.nvidiaProprietary;
}

void chooseWebRenderer(const std::filesystem::path& root) {
  static bool decided = false;
  if (std::exchange(decided, true)) return;
  if (g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE")) {
    return;  // the user's own choice
  }
  if (!dmabufRendererShows(readGraphicsFacts(root))) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  }
}

}  // namespace holmvik::gtk
