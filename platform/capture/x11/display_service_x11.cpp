#include "capture/x11/display_service_x11.h"

#include <algorithm>

namespace vumo::capture::x11 {

std::vector<Display> DisplayServiceX11::displays() { return screen_->current()->layout.displays(); }

DisplayServiceX11::DisplayServiceX11(std::shared_ptr<ScreenGeometry> screen, std::shared_ptr<ImageGrabber> grabber,
                                     std::unique_ptr<OpaqueScreenGrabber> opaqueGrabber)
    : screen_(std::move(screen)), grabber_(std::move(grabber)), opaqueGrabber_(std::move(opaqueGrabber)) {}

std::optional<Rect> DisplayServiceX11::readableArea(uint32_t displayId) {
  const auto screen = screen_->current();
  const auto& monitors = screen->monitors;
  auto m = std::find_if(monitors.begin(), monitors.end(), [displayId](const Monitor& mon) { return mon.id == displayId; });
  if (m == monitors.end()) return std::nullopt;
  // A monitor may reach past the root (xrandr --setmonitor does not check); read what exists of it.
  return intersection(m->area, screen->rootArea);
}

Image::Ptr DisplayServiceX11::displayImage(uint32_t displayId) {
  const auto part = readableArea(displayId);
  if (!part) return nullptr;
  // With automatic redirection the server paints every window into the root, so the root is the screen.
  X11Connection& connection = screen_->connection();
  return grabber_->grab(connection.root(), static_cast<int>(part->x()), static_cast<int>(part->y()),
                        static_cast<int>(part->width()), static_cast<int>(part->height()), connection.rootDepth());
}

std::optional<Bitmap> DisplayServiceX11::displayBitmap(uint32_t displayId) {
  if (!opaqueGrabber_) return DisplayService::displayBitmap(displayId);
  const auto part = readableArea(displayId);
  if (!part) return std::nullopt;
  return opaqueGrabber_->grab(static_cast<int>(part->x()), static_cast<int>(part->y()),
                              static_cast<int>(part->width()), static_cast<int>(part->height()));
}

}  // namespace vumo::capture::x11
