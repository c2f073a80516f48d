#pragma once

#include <string>

namespace holmvik::gtk {

// What GTK is told about OpenGL for its own drawing, before it starts. Without a
// GPU render node GL would run in software, and GTK draws with cairo there
// anyway (chooseRenderer()); setting GL up at all then costs a third of the
// first frame's time and tens of megabytes. The engine's web process decides
// its own rendering apart from this.
struct GtkGlChoice {
  const char* variable = nullptr;  // none: leave GTK as it is
  std::string value;               // the variable's new value
};

// `gskRenderer`, `gdkDebug` and `gdkDisable` are the environment's values (null
// when unset). GL stays as it is where a render node exists, where the user
// picked a renderer other than cairo, or already said something about GL.
// GTK from 4.16 reads GDK_DISABLE=gl; before that, GDK_DEBUG=gl-disable.
GtkGlChoice gtkGlChoice(bool gpuRenderNode, unsigned gtkMinorVersion, const char* gskRenderer,
                        const char* gdkDebug, const char* gdkDisable);

// Applies gtkGlChoice() to this process's environment.
void chooseGtkGl();

}  // namespace holmvik::gtk
