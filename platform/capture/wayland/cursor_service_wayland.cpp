#include "capture/wayland/cursor_service_wayland.h"

#include "capture/display_layout.h"

namespace vumo::capture::wayland {

std::optional<CursorImage> CursorServiceWayland::currentCursor() {
  if (session_->cursorEmbedded()) return std::nullopt;
  const auto cursor = session_->cursor();
  if (!cursor || !cursor->second.image) return std::nullopt;
  const Image::Ptr& image = cursor->second.image;
  return CursorImage{image, Size{double(image->width()), double(image->height())}, cursor->second.hotSpot};
}

Point CursorServiceWayland::mouseLocation() {
  const auto cursor = session_->cursor();
  if (!cursor) return {};
  const Monitor& monitor = cursor->first;
  const Point& at = cursor->second.position;
  return DisplayLayout(session_->monitors()).toScreen(Point{monitor.area.x() + at.x, monitor.area.y() + at.y});
}

}  // namespace vumo::capture::wayland
