/*
 * Builds the tray bitmaps: for each size it loads the icon from the program's resources, copies it
 * into a Cairo surface, draws the badge over it and packs the pixels for D-Bus. A size whose
 * resource is missing or has other dimensions is skipped, so the result may hold fewer sizes than
 * kSizes, or none. Nothing is cached: each call decodes and draws again.
 */
#include "desktop/StatusIcon.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ObjectRef.h"

namespace holmvik::gtk {
namespace {

constexpr int kSizes[] = {16, 24, 32, 48};

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// A red disc in the top end corner with the number in white.
void drawBadge(cairo_surface_t* surface, int size, std::size_t count) {
  Context cr(cairo_create(surface));
  // The disc touches the top and right edges. At size 16 the radius is 4.8 and the centre (11.2,
  // 4.8), so it spans 6.4 to 16 across and 0 to 9.6 down.
  const double radius = size * 0.3;
  const double x = size - radius;
  const double y = radius;
  cairo_arc(cr.get(), x, y, radius, 0, 2 * G_PI);
  cairo_set_source_rgb(cr.get(), 0.88, 0.11, 0.14);
  cairo_fill(cr.get());
  const std::string text = count > 9 ? "9+" : std::to_string(count);
  cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // "9+" gets a smaller font than one digit so that it fits the disc: at size 16, 5.28 against
  // 7.2.
  cairo_set_font_size(cr.get(), radius * (text.size() > 1 ? 1.1 : 1.5));
  cairo_text_extents_t extents{};
  cairo_text_extents(cr.get(), text.c_str(), &extents);
  // Centres the drawn ink, not the text origin: the bearings are the offset from the origin to the
  // ink's top left corner.
  cairo_move_to(cr.get(), x - extents.width / 2 - extents.x_bearing,
                y - extents.height / 2 - extents.y_bearing);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_show_text(cr.get(), text.c_str());
}

// Cairo's premultiplied native-endian pixels as straight ARGB, most significant byte first.
GVariant* pixmapOf(cairo_surface_t* surface, int size) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<guint8> bytes;
  bytes.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int row = 0; row < size; ++row) {
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (int column = 0; column < size; ++column) {
      const std::uint32_t pixel = pixels[column];
      const std::uint32_t alpha = pixel >> 24;
      const auto straight = [alpha](std::uint32_t channel) {
        // Undoes the premultiplication, rounding to nearest: alpha 128 with channel 64 gives (64 *
        // 255 + 64) / 128 = 128. Alpha 0 is answered apart, as it would divide by zero.
        return static_cast<guint8>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
      };
      bytes.push_back(static_cast<guint8>(alpha));
      bytes.push_back(straight((pixel >> 16) & 0xff));
      bytes.push_back(straight((pixel >> 8) & 0xff));
      bytes.push_back(straight(pixel & 0xff));
    }
  }
  // The bytes are copied into the variant, so the vector may go when the function returns.
  GVariant* array =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), sizeof(guint8));
  return g_variant_new("(ii@ay)", size, size, array);
}

}  // namespace

GVariant* statusIconPixmaps(const std::string& iconName, std::size_t count) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (const int size : kSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    std::string resource = "/com/holmvik/desktop/icons/";
    resource.append(folder).append("/apps/").append(iconName).append(".png");
    // Asked first because GDK treats a missing resource as a fatal error, not as a null texture.
    if (!g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                              nullptr)) {
      continue;
    }
    GRef<GdkTexture> texture(gdk_texture_new_from_resource(resource.c_str()));
    // The download below writes as many pixels as the texture has, so a larger one would run past
    // the surface's buffer.
    if (!texture || gdk_texture_get_width(texture.get()) != size ||
        gdk_texture_get_height(texture.get()) != size) {
      continue;
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    cairo_surface_flush(surface.get());
    gdk_texture_download(texture.get(), cairo_image_surface_get_data(surface.get()),
                         static_cast<gsize>(cairo_image_surface_get_stride(surface.get())));
    // Cairo must be told that its pixels were written directly before it draws the badge over
    // them.
    cairo_surface_mark_dirty(surface.get());
    if (count > 0) drawBadge(surface.get(), size, count);
    g_variant_builder_add_value(&pixmaps, pixmapOf(surface.get(), size));
  }
  return g_variant_builder_end(&pixmaps);
}

}  // namespace holmvik::gtk
