#include "capture/xdg/svg_file.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace vumo::capture {
namespace {

struct GObjectUnref {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

constexpr int kMaxSide = 4096;

}  // namespace

Image::Ptr readSvgFile(const std::string& path, int side) {
  if (side <= 0 || side > kMaxSide) return nullptr;
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(rsvg_handle_new_from_file(path.c_str(), &error));
  if (error) g_error_free(error);
  if (!handle) return nullptr;

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  std::unique_ptr<cairo_t, CairoDestroy> cairo(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, static_cast<double>(side), static_cast<double>(side)};
  error = nullptr;
  const gboolean drawn = rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error);
  if (error) g_error_free(error);
  if (!drawn) return nullptr;
  cairo_surface_flush(surface.get());
  // Cairo's ARGB32 is premultiplied native-endian words: blue, green, red, alpha bytes here, as Image.
  return Image::copyOf(side, side, cairo_image_surface_get_data(surface.get()),
                       cairo_image_surface_get_stride(surface.get()));
}

}  // namespace vumo::capture
