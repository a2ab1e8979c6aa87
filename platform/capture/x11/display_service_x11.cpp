#include "capture/x11/display_service_x11.h"

#include <algorithm>

#include "capture/x11/display_changes_x11.h"

namespace vumo::capture::x11 {

std::vector<Display> DisplayServiceX11::displays() { return screen_->current()->layout.displays(); }

DisplayServiceX11::DisplayServiceX11(std::shared_ptr<ScreenGeometry> screen, std::shared_ptr<ImageGrabber> grabber,
                                     std::unique_ptr<OpaqueScreenGrabber> opaqueGrabber)
    : screen_(std::move(screen)), grabber_(std::move(grabber)), opaqueGrabber_(std::move(opaqueGrabber)) {}

namespace {

std::optional<Rect> readableAreaOf(ScreenGeometry& geometry, uint32_t displayId) {
  const auto screen = geometry.current();
  const auto& monitors = screen->monitors;
  auto m = std::find_if(monitors.begin(), monitors.end(), [displayId](const Monitor& mon) { return mon.id == displayId; });
  if (m == monitors.end()) return std::nullopt;
  // A monitor may reach past the root (xrandr --setmonitor does not check); read what exists of it.
  return intersection(m->area, screen->rootArea);
}

}  // namespace

std::optional<Rect> DisplayServiceX11::readableArea(uint32_t displayId) { return readableAreaOf(*screen_, displayId); }

Image::Ptr DisplayServiceX11::displayImage(uint32_t displayId) {
  const auto part = readableArea(displayId);
  if (!part) return nullptr;
  // Redirected or not, every window shows in the root's contents, so the root is the screen.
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

std::unique_ptr<DisplayChanges> DisplayServiceX11::watchChanges(uint32_t displayId) {
  // Areas are read back with the opaque grabber; without it every frame is read whole anyway.
  if (!opaqueGrabber_) return nullptr;
  return DisplayChangesX11::create(screen_->sharedConnection(),
                                   [screen = screen_, displayId] { return readableAreaOf(*screen, displayId); });
}

bool DisplayServiceX11::readAreas(uint32_t displayId, Bitmap& picture, const std::vector<Rect>& areas) {
  const auto part = readableArea(displayId);
  if (!opaqueGrabber_ || !part || picture.width() != part->width() || picture.height() != part->height()) {
    return false;
  }
  // Each area is a request of its own; past a few, one read of what encloses them all costs less.
  constexpr size_t kMostReads = 8;
  std::vector<Rect> wanted = areas;
  if (wanted.size() > kMostReads) {
    double x0 = wanted[0].x(), y0 = wanted[0].y(), x1 = wanted[0].maxX(), y1 = wanted[0].maxY();
    for (const Rect& r : wanted) {
      x0 = std::min(x0, r.x()), y0 = std::min(y0, r.y()), x1 = std::max(x1, r.maxX()), y1 = std::max(y1, r.maxY());
    }
    wanted.assign(1, Rect(x0, y0, x1 - x0, y1 - y0));
  }
  std::vector<xcb_rectangle_t> reads;
  for (const Rect& area : wanted) {
    const auto r = intersection(integral(area), Rect(0, 0, picture.width(), picture.height()));
    if (!r) continue;
    reads.push_back({static_cast<int16_t>(r->x()), static_cast<int16_t>(r->y()), static_cast<uint16_t>(r->width()),
                     static_cast<uint16_t>(r->height())});
  }
  return opaqueGrabber_->readInto(picture, static_cast<int>(part->x()), static_cast<int>(part->y()), reads);
}

}  // namespace vumo::capture::x11
