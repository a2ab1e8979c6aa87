#include "capture/x11/image_grabber_x11.h"

#include <xcb/shm.h>

#include <cstring>

#include "capture/x11/shm_segment_pool_x11.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

// The top byte of a depth-24 pixel is padding; our images are opaque there. Whole words, so that the
// compiler can do many at a time.
void makeOpaque(uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, pixels + i * 4, 4);
    p |= 0xff000000u;
    std::memcpy(pixels + i * 4, &p, 4);
  }
}

}  // namespace

ImageGrabber::ImageGrabber(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)),
      pool_(connection_->hasShm() ? std::make_shared<ShmSegmentPool>(connection_) : nullptr) {}

ImageGrabber::~ImageGrabber() = default;

Image::Ptr ImageGrabber::grab(xcb_drawable_t drawable, int x, int y, int width, int height, uint8_t depth) {
  if (!connection_->hasBgraPixels() || width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) {
    return nullptr;
  }
  if (!pool_) return grabThroughReply(drawable, x, y, width, height, depth);
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  std::shared_ptr<ShmSegment> segment = pool_->acquire(bytes);
  if (!segment) return grabThroughReply(drawable, x, y, width, height, depth);

  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_shm_get_image_reply_t>(
      c,
      xcb_shm_get_image(c, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                        static_cast<uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(), 0),
      xcb_shm_get_image_reply);
  if (!reply) return nullptr;
  if (depth != 32) makeOpaque(segment->data(), static_cast<size_t>(width) * height);
  const uint8_t* pixels = segment->data();
  return Image::wrap(width, height, width * 4, pixels, std::move(segment));
}

Image::Ptr ImageGrabber::grabThroughReply(xcb_drawable_t drawable, int x, int y, int width, int height,
                                          uint8_t depth) {
  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_get_image_reply_t>(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
      xcb_get_image_reply);
  const size_t pixels = static_cast<size_t>(width) * height;
  if (!reply || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < pixels * 4) return nullptr;
  uint8_t* data = xcb_get_image_data(reply.get());
  if (depth != 32) makeOpaque(data, pixels);
  // The reply itself holds the pixels: the image keeps it instead of copying them out.
  std::shared_ptr<xcb_get_image_reply_t> owner(reply.release(), FreeDeleter());
  return Image::wrap(width, height, width * 4, data, std::move(owner));
}

}  // namespace vumo::capture::x11
