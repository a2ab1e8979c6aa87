#include "capture/x11/cursor_service_x11.h"

#include <xcb/xfixes.h>

#include "capture/x11/xcb_handles_x11.h"

namespace vumo::capture::x11 {

std::optional<CursorImage> CursorServiceX11::currentCursor() {
  if (!connection_->hasXfixes()) return std::nullopt;
  // Read before the request, so that a change after it counts for the next call.
  const uint64_t notices = connection_->notices(X11Connection::Notice::Cursor);
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (cached_ && notices == cachedNotices_) return cached_;
  }
  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_xfixes_get_cursor_image_reply_t>(c, xcb_xfixes_get_cursor_image(c),
                                                              xcb_xfixes_get_cursor_image_reply);
  std::lock_guard<std::mutex> lock(cacheMutex_);
  if (!reply || reply->width == 0 || reply->height == 0) {
    cached_.reset();  // no picture to keep: ask again next time
    return std::nullopt;
  }
  cachedNotices_ = notices;
  if (cached_ && cachedSerial_ == reply->cursor_serial) return cached_;
  const size_t pixels = static_cast<size_t>(reply->width) * reply->height;
  if (static_cast<size_t>(xcb_xfixes_get_cursor_image_cursor_image_length(reply.get())) < pixels) return std::nullopt;
  // Premultiplied ARGB words, which on this byte order are the image layout already.
  auto image = Image::copyOf(reply->width, reply->height,
                             reinterpret_cast<const uint8_t*>(xcb_xfixes_get_cursor_image_cursor_image(reply.get())),
                             reply->width * 4);
  if (!image) return std::nullopt;
  cached_ = CursorImage{image, Size{double(reply->width), double(reply->height)},
                        Point{double(reply->xhot), double(reply->yhot)}};
  cachedSerial_ = reply->cursor_serial;
  return cached_;
}

Point CursorServiceX11::mouseLocation() { return pointer().location; }

uint32_t CursorServiceX11::pressedMouseButtons() { return pointer().pressedButtons; }

std::shared_ptr<void> CursorServiceX11::watchPointer() {
  auto watch = connection_->watchPointer();
  if (!watch) return nullptr;
  // The connection stays while the handle lives.
  return std::shared_ptr<void>(connection_.get(), [connection = connection_, watch](void*) mutable { watch.reset(); });
}

std::optional<CursorServiceX11::RootPointer> CursorServiceX11::queryPointer() {
  xcb_connection_t* c = connection_->get();
  auto reply = takeReply<xcb_query_pointer_reply_t>(c, xcb_query_pointer(c, connection_->root()),
                                                    xcb_query_pointer_reply);
  if (!reply) return std::nullopt;
  return RootPointer{reply->root_x, reply->root_y, reply->mask};
}

PointerReading CursorServiceX11::pointer() {
  std::optional<RootPointer> root;
  const uint64_t watch = connection_->pointerWatch();
  if (watch != 0) {
    // Read before the question, so that a move after it counts for the next reading.
    const uint64_t notices = connection_->notices(X11Connection::Notice::Pointer);
    {
      std::lock_guard<std::mutex> lock(pointerMutex_);
      if (lastPointer_ && watch == lastPointerWatch_ && notices == lastPointerNotices_ &&
          ++readingsSinceQuery_ < kReadingsPerQuery) {
        root = lastPointer_;
      }
    }
    if (!root) {
      root = queryPointer();
      std::lock_guard<std::mutex> lock(pointerMutex_);
      lastPointer_ = root;
      lastPointerNotices_ = notices;
      lastPointerWatch_ = watch;
      readingsSinceQuery_ = 0;
    }
  } else {
    root = queryPointer();
  }
  if (!root) return {};
  PointerReading reading;
  reading.location = screen_->current()->layout.toScreen(Point{double(root->x), double(root->y)});
  if (root->buttons & XCB_BUTTON_MASK_1) reading.pressedButtons |= mouse_button::kLeft;
  if (root->buttons & XCB_BUTTON_MASK_3) reading.pressedButtons |= mouse_button::kRight;
  if (root->buttons & XCB_BUTTON_MASK_2) reading.pressedButtons |= mouse_button::kMiddle;
  return reading;
}

}  // namespace vumo::capture::x11
