#pragma once

namespace holmvik::gtk {

// Whether the machine has a GPU render node (/dev/dri/renderD*).
bool hasGpuRenderNode();

// Picks GTK's renderer by the machine before GTK starts: without a render
// node, GL runs in software (its shader compiler alone costs hundreds of
// milliseconds at start and memory all day), so the cairo renderer is used; a
// real GPU keeps GTK's default. An explicit GSK_RENDERER wins.
void chooseRenderer();

}  // namespace holmvik::gtk
