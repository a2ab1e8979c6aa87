// Reading changed areas of the root straight into a picture made earlier: the server writes them into
// the picture's own segment, so this process copies no pixel.
#include <xcb/shm.h>

#include "capture/x11/opaque_screen_grabber_x11.h"
#include "capture/x11/shm_segment_pool_x11.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

constexpr uint8_t kArgbDepth = 32;

bool OpaqueScreenGrabber::readInto(Bitmap& picture, int x, int y, const std::vector<xcb_rectangle_t>& areas) {
  const ShmSegment* segment = ShmSegmentPool::segmentHolding(picture.memory());
  if (!segment || picture.width() > 0x7fff || picture.height() > 0x7fff ||
      picture.bytesPerRow() != picture.width() * 4) {
    return false;
  }
  const size_t offset = static_cast<size_t>(picture.data() - segment->data());
  if (offset > UINT32_MAX ||
      offset + static_cast<size_t>(picture.bytesPerRow()) * picture.height() > segment->size()) {
    return false;
  }
  if (areas.empty()) return true;
  xcb_connection_t* c = connection_->get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  const xcb_render_picture_t target = xcb_generate_id(c);
  const xcb_void_cookie_t made = xcb_shm_create_pixmap_checked(
      c, pixmap, connection_->root(), static_cast<uint16_t>(picture.width()), static_cast<uint16_t>(picture.height()),
      kArgbDepth, segment->id(), static_cast<uint32_t>(offset));
  const xcb_void_cookie_t described = xcb_render_create_picture_checked(c, target, pixmap, argb_, 0, nullptr);
  // All areas in one batch: one wait for the server's answers to all of them.
  std::vector<xcb_void_cookie_t> drawn;
  drawn.reserve(areas.size());
  for (const xcb_rectangle_t& a : areas) {
    drawn.push_back(xcb_render_composite_checked(c, XCB_RENDER_PICT_OP_SRC, root_, XCB_NONE, target,
                                                 static_cast<int16_t>(x + a.x), static_cast<int16_t>(y + a.y), 0, 0,
                                                 a.x, a.y, a.width, a.height));
  }
  xcb_render_free_picture(c, target);
  xcb_free_pixmap(c, pixmap);
  bool ok = checkRequest(c, made) == 0;
  ok = checkRequest(c, described) == 0 && ok;
  for (const xcb_void_cookie_t& cookie : drawn) ok = checkRequest(c, cookie) == 0 && ok;
  return ok;
}

}  // namespace vumo::capture::x11
