#include "capture/display_layout.h"

#include <algorithm>

namespace vumo::capture {

DisplayLayout::DisplayLayout(std::vector<Monitor> monitors) {
  if (monitors.empty()) return;
  auto main = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  if (main == monitors.end()) main = monitors.begin();
  mainOrigin_ = main->area.origin;
  mainHeight_ = main->area.height();
  for (const Monitor& m : monitors) {
    Display d;
    d.id = m.id;
    d.bounds = toGlobal(m.area);
    d.frame = Rect(d.bounds.x(), mainHeight_ - d.bounds.maxY(), d.bounds.width(), d.bounds.height());
    d.backingScaleFactor = m.backingScaleFactor;
    d.isMain = &m == &*main;
    displays_.push_back(d);
  }
}

Rect DisplayLayout::toGlobal(const Rect& native) const {
  return Rect(native.x() - mainOrigin_.x, native.y() - mainOrigin_.y, native.width(), native.height());
}

Rect DisplayLayout::toNative(const Rect& global) const {
  return Rect(global.x() + mainOrigin_.x, global.y() + mainOrigin_.y, global.width(), global.height());
}

Point DisplayLayout::toScreen(const Point& native) const {
  return Point{native.x - mainOrigin_.x, mainHeight_ - (native.y - mainOrigin_.y)};
}

}  // namespace vumo::capture
