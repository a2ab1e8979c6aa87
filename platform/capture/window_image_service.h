#pragma once

#include <cstdint>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/image.h"

namespace vumo::capture {

// Pictures taken straight from the window system, in pixels. Every call returns nullptr when there is
// nothing to show or the picture cannot be read.
class WindowImageService {
 public:
  virtual ~WindowImageService() = default;

  // The window's own contents over its whole bounds, also where other windows cover it; nothing for a
  // window that is not shown (minimised, hidden, on another desktop).
  virtual Image::Ptr windowImage(uint32_t windowId) = 0;
  // What the screens show inside the area (global display coordinates); parts off every display stay
  // transparent.
  virtual Image::Ptr screenAreaImage(const Rect& area) = 0;
  // Only the listed windows (front to back), painted back to front over the desktop background, inside the
  // area (global display coordinates).
  virtual Image::Ptr composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) = 0;
};

}  // namespace vumo::capture
