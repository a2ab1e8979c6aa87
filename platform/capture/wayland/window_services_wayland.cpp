#include "capture/wayland/window_services_wayland.h"

#include "capture/display_layout.h"

namespace vumo::capture::wayland {

Image::Ptr WindowServicesWayland::screenAreaImage(const Rect& area) {
  const DisplayLayout layout(session_->monitors());
  auto picture = Bitmap::create(static_cast<int>(area.width()), static_cast<int>(area.height()));
  if (!picture) return nullptr;
  for (const Display& display : layout.displays()) {
    if (!intersection(display.bounds, area)) continue;
    auto frame = session_->frame(display.id);
    if (!frame) continue;
    const Image::Ptr image = std::move(*frame).intoImage();
    picture->draw(*image,
                  Rect(display.bounds.x() - area.x(), display.bounds.y() - area.y(), display.bounds.width(),
                       display.bounds.height()),
                  ScaleFilter::Bilinear, BlendMode::Copy);
  }
  return std::move(*picture).intoImage();
}

}  // namespace vumo::capture::wayland
