#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

namespace vumo::capture {

struct Display {
  uint32_t id = 0;
  // Global display coordinates: origin at the top-left corner of the main display, y downwards.
  Rect bounds;
  // Screen coordinates: origin at the bottom-left corner of the main display, y upwards.
  Rect frame;
  double backingScaleFactor = 1.0;
  bool isMain = false;
};

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  // The active displays in the system's order; exactly one is the main display when there are any.
  virtual std::vector<Display> displays() = 0;
  // The whole display as it shows now, in pixels; nullptr for an unknown display or a failed read.
  virtual Image::Ptr displayImage(uint32_t displayId) = 0;
  // The same picture with alpha defined, in memory that belongs to the caller alone: frames are drawn on
  // it and handed out without a copy. This default copies displayImage(); backends that can have the
  // server write a defined alpha straight into such memory do so.
  virtual std::optional<Bitmap> displayBitmap(uint32_t displayId);
};

std::optional<Display> findDisplay(const std::vector<Display>& displays, uint32_t id);
// nullopt when there is no display.
std::optional<Display> mainDisplay(const std::vector<Display>& displays);

}  // namespace vumo::capture
