/*
 * Looks for a renderD entry in /dev/dri and, finding none or no such folder, sets GSK_RENDERER to
 * cairo unless it already has a value.
 */
#include "support/Renderer.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace holmvik::gtk {

bool hasGpuRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void chooseRenderer() {
  if (!hasGpuRenderNode()) g_setenv("GSK_RENDERER", "cairo", FALSE);
}

}  // namespace holmvik::gtk
