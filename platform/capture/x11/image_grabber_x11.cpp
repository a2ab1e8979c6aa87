#include "capture/x11/image_grabber_x11.h"

#include <xcb/shm.h>

#include "capture/x11/shm_segment_pool_x11.h"
#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {
namespace {

// The top byte of a depth-24 pixel is padding. The image says so instead of having it set in every pixel:
// pixman then reads the pixels as opaque, and the few readers of raw bytes get an opaque copy.
Image::AlphaByte alphaByteOf(uint8_t depth) {
  return depth == 32 ? Image::AlphaByte::Premultiplied : Image::AlphaByte::Padding;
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
  const uint8_t* pixels = segment->data();
  return Image::wrap(width, height, width * 4, pixels, std::move(segment), alphaByteOf(depth));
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
  const uint8_t* data = xcb_get_image_data(reply.get());
  // The reply itself holds the pixels: the image keeps it instead of copying them out.
  std::shared_ptr<xcb_get_image_reply_t> owner(reply.release(), FreeDeleter());
  return Image::wrap(width, height, width * 4, data, std::move(owner), alphaByteOf(depth));
}

}  // namespace vumo::capture::x11
