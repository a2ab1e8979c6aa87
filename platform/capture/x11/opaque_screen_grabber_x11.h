#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

class ShmSegmentPool;

// Reads areas of the root with opaque alpha, written by the server straight into shared memory: the
// server composites the root into a depth-32 pixmap over our segment, so the one copy a grab costs
// anyway also sets the alpha byte, and this process touches no pixel. Segments come from a pool and go
// back only when the last holder of the picture (a frame the host retained) lets go.
class OpaqueScreenGrabber {
 public:
  // nullptr when the server lacks shared-memory pixmaps, Render or a depth-32 ARGB format.
  static std::unique_ptr<OpaqueScreenGrabber> create(std::shared_ptr<X11Connection> connection);
  ~OpaqueScreenGrabber();

  OpaqueScreenGrabber(const OpaqueScreenGrabber&) = delete;
  OpaqueScreenGrabber& operator=(const OpaqueScreenGrabber&) = delete;

  // The area, which must lie inside the root; nullopt when the server refuses or memory runs out.
  std::optional<Bitmap> grab(int x, int y, int width, int height);

  // A drawable (a window's pixmap, the desktop picture) of width x height placed with its top-left corner
  // at (x, y) of the root; depth 24 is opaque, depth 32 has alpha.
  struct Layer {
    xcb_drawable_t drawable;
    uint8_t depth;
    int x, y;
    int width, height;
  };
  // Opaque black with the layers composited over it back to front, inside the root area given: the
  // server does the drawing. Layers of other depths, or that the server refuses, are left out.
  std::optional<Bitmap> compose(int x, int y, int width, int height, const std::vector<Layer>& backToFront);
  // The same drawing inside `part` (root pixels) of `target`, whose top-left pixel shows (originX,
  // originY) of the root, without waiting: only what the target's clip lets through changes.
  void drawLayers(xcb_render_picture_t target, int originX, int originY, const Rect& part,
                  const std::vector<Layer>& backToFront);
  // The area of an opaque picture with (x, y) as its top-left pixel, as grab() reads the root's.
  std::optional<Bitmap> copy(xcb_render_picture_t source, int x, int y, int width, int height);
  // The format of depth-32 pictures with alpha.
  xcb_render_pictformat_t argbFormat() const { return argb_; }

  // Reads `areas` of the root into `picture` in place, the picture's top-left pixel being (x, y) of the
  // root: areas in picture pixels, each inside the picture and the root. The picture must be one this
  // connection's grabbers made in shared memory; false for other memory or when the server refuses.
  bool readInto(Bitmap& picture, int x, int y, const std::vector<xcb_rectangle_t>& areas);

 private:
  OpaqueScreenGrabber(std::shared_ptr<X11Connection> connection, xcb_render_picture_t root,
                      xcb_render_pictformat_t rootFormat, xcb_render_pictformat_t argb);
  // A pooled segment of width x height pixels that `draw` fills through the picture it is given.
  std::optional<Bitmap> render(int width, int height,
                               const std::function<xcb_void_cookie_t(xcb_render_picture_t target)>& draw);

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ShmSegmentPool> pool_;
  xcb_render_picture_t root_;
  xcb_render_pictformat_t rootFormat_;
  xcb_render_pictformat_t argb_;
};

}  // namespace vumo::capture::x11
