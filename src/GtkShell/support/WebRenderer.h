#pragma once

#include <filesystem>

namespace holmvik::gtk {

// What the machine says about its graphics, read below `root` ("/" on a real
// system; a folder laid out the same way in tests).
struct GraphicsFacts {
  bool renderNode = false;         // a GPU render node, /dev/dri/renderD*
  bool nvidiaProprietary = false;  // NVIDIA's own kernel driver, /proc/driver/nvidia
};
GraphicsFacts readGraphicsFacts(const std::filesystem::path& root);

// Whether the engine's DMA-BUF renderer can show the page. Without a render
// node it shows nothing; with NVIDIA's proprietary driver it shows a blank
// white view on many driver and compositor versions. The shared-memory path
// works on both.
bool dmabufRendererShows(const GraphicsFacts& facts);

// Turns the engine's DMA-BUF renderer off where it would show nothing, unless
// the user chose for the engine's renderer (WEBKIT_DISABLE_DMABUF_RENDERER or
// WEBKIT_DISABLE_COMPOSITING_MODE set). Decided once per process, before the
// engine starts: the first call wins, later ones change nothing.
void chooseWebRenderer(const std::filesystem::path& root = "/");

}  // namespace holmvik::gtk
