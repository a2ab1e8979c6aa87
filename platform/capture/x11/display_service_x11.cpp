#include "capture/x11/display_service_x11.h"

#include <algorithm>

#include "capture/x11/x11_screen_x11.h"

namespace vumo::capture::x11 {

std::vector<Display> DisplayServiceX11::displays() { return readLayout(*connection_).displays(); }

Image::Ptr DisplayServiceX11::displayImage(uint32_t displayId) {
  const auto monitors = readMonitors(*connection_);
  auto m = std::find_if(monitors.begin(), monitors.end(), [displayId](const Monitor& mon) { return mon.id == displayId; });
  if (m == monitors.end()) return nullptr;
  // A monitor may reach past the root (xrandr --setmonitor does not check); read what exists of it.
  const auto part = intersection(m->area, rootArea(*connection_));
  if (!part) return nullptr;
  // With automatic redirection the server paints every window into the root, so the root is the screen.
  return grabber_->grab(connection_->root(), static_cast<int>(part->x()), static_cast<int>(part->y()),
                        static_cast<int>(part->width()), static_cast<int>(part->height()), connection_->rootDepth());
}

}  // namespace vumo::capture::x11
