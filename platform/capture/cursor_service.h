#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "capture/geometry.h"
#include "capture/image/image.h"

namespace vumo::capture {

struct CursorImage {
  Image::Ptr image;
  Size size;      // points
  Point hotSpot;  // points from the image's top-left corner
};

namespace mouse_button {
constexpr uint32_t kLeft = 1 << 0;
constexpr uint32_t kRight = 1 << 1;
constexpr uint32_t kMiddle = 1 << 2;
}  // namespace mouse_button

// Where the pointer is and which buttons are held, read together.
struct PointerReading {
  Point location;
  uint32_t pressedButtons = 0;
};

class CursorService {
 public:
  virtual ~CursorService() = default;

  // The system cursor as it looks now; nullopt when there is none.
  virtual std::optional<CursorImage> currentCursor() = 0;
  // Screen coordinates: origin at the bottom-left corner of the main display, y upwards.
  virtual Point mouseLocation() = 0;
  // mouse_button bits of the buttons held down now.
  virtual uint32_t pressedMouseButtons() = 0;
  // Both at once; a backend that learns both from one question overrides it.
  virtual PointerReading pointer() { return {mouseLocation(), pressedMouseButtons()}; }
  // While the handle lives (a capture runs), a backend may learn of the pointer's moves from notices
  // instead of asking every time; without a handle it asks every time. nullptr when it has no notices.
  virtual std::shared_ptr<void> watchPointer() { return nullptr; }
};

}  // namespace vumo::capture
