#pragma once

#include <cstdint>
#include <vector>

#include "capture/display_service.h"
#include "capture/geometry.h"

namespace vumo::capture {

// A monitor as a backend sees it, in the backend's own coordinates (y downwards, any origin).
struct Monitor {
  uint32_t id = 0;
  Rect area;
  bool primary = false;
  double backingScaleFactor = 1.0;
};

// Turns backend coordinates into the two conventions of the capture code, both anchored at the main
// display: the primary monitor, else the first one.
class DisplayLayout {
 public:
  explicit DisplayLayout(std::vector<Monitor> monitors);

  const std::vector<Display>& displays() const { return displays_; }

  // Backend rectangle -> global display coordinates (top-left of the main display, y downwards).
  Rect toGlobal(const Rect& native) const;
  // Global display coordinates -> backend coordinates.
  Rect toNative(const Rect& global) const;
  // Backend point -> screen coordinates (bottom-left of the main display, y upwards).
  Point toScreen(const Point& native) const;

 private:
  Point mainOrigin_;
  double mainHeight_ = 0;
  std::vector<Display> displays_;
};

}  // namespace vumo::capture
