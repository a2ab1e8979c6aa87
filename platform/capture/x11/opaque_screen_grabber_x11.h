#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>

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

 private:
  OpaqueScreenGrabber(std::shared_ptr<X11Connection> connection, xcb_render_picture_t root,
                      xcb_render_pictformat_t argb);

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ShmSegmentPool> pool_;
  xcb_render_picture_t root_;
  xcb_render_pictformat_t argb_;
};

}  // namespace vumo::capture::x11
