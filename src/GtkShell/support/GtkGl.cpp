/*
 * Decides from the machine and the environment whether GTK should leave OpenGL alone.
 * gtkGlChoice() depends on its arguments only; chooseGtkGl() gathers them and writes the result,
 * which has to happen before GTK reads these variables.
 */
#include "support/GtkGl.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <string_view>

#include "support/Renderer.h"

namespace holmvik::gtk {
namespace {

bool mentionsGl(const char* flags) {
  if (!flags) return false;
  // Matches any text containing "gl", so "gl-disable" counts as well.
  return std::string_view(flags).find("gl") != std::string_view::npos;
}

std::string appended(const char* flags, const char* flag) {
  if (!flags || !*flags) return flag;
  return std::string(flags) + "," + flag;
}

}  // namespace

GtkGlChoice gtkGlChoice(bool gpuRenderNode, unsigned gtkMinorVersion, const char* gskRenderer,
                        const char* gdkDebug, const char* gdkDisable) {
  if (gpuRenderNode) return {};
  if (gskRenderer && *gskRenderer && std::string_view(gskRenderer) != "cairo") return {};
  if (mentionsGl(gdkDebug) || mentionsGl(gdkDisable)) return {};
  // On 4.16 a GDK_DISABLE of "vulkan" becomes "vulkan,gl"; on 4.8 an unset GDK_DEBUG becomes
  // "gl-disable".
  if (gtkMinorVersion >= 16) return {"GDK_DISABLE", appended(gdkDisable, "gl")};
  return {"GDK_DEBUG", appended(gdkDebug, "gl-disable")};
}

void chooseGtkGl() {
  const GtkGlChoice choice =
      gtkGlChoice(hasGpuRenderNode(), gtk_get_minor_version(), g_getenv("GSK_RENDERER"),
                  g_getenv("GDK_DEBUG"), g_getenv("GDK_DISABLE"));
  if (choice.variable) g_setenv(choice.variable, choice.value.c_str(), TRUE);
}

}  // namespace holmvik::gtk
