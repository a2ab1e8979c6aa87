#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "capture/image/image.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

class ShmSegmentPool;

// Reads pixels of windows and pixmaps. Through MIT-SHM the server writes straight into memory that the
// returned image then keeps (no copy); without it (a remote display) the pixels come in the reply.
class ImageGrabber {
 public:
  explicit ImageGrabber(std::shared_ptr<X11Connection> connection);
  ~ImageGrabber();

  // The area of the drawable, which must lie inside it. Depth 32 keeps its (premultiplied) alpha; every
  // other depth is opaque, its alpha byte padding. nullptr when the server refuses (drawable gone, not
  // viewable).
  Image::Ptr grab(xcb_drawable_t drawable, int x, int y, int width, int height, uint8_t depth);

 private:
  Image::Ptr grabThroughReply(xcb_drawable_t drawable, int x, int y, int width, int height, uint8_t depth);

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ShmSegmentPool> pool_;
};

}  // namespace vumo::capture::x11
