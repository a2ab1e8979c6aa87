#include "capture/x11/display_service_x11.h"

#include <algorithm>
#include <cstring>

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
  // Each area costs a round trip; past a few, one grab of what encloses them all costs less.
  constexpr size_t kMostGrabs = 8;
  std::vector<Rect> grabs = areas;
  if (grabs.size() > kMostGrabs) {
    double x0 = grabs[0].x(), y0 = grabs[0].y(), x1 = grabs[0].maxX(), y1 = grabs[0].maxY();
    for (const Rect& r : grabs) {
      x0 = std::min(x0, r.x()), y0 = std::min(y0, r.y()), x1 = std::max(x1, r.maxX()), y1 = std::max(y1, r.maxY());
    }
    grabs.assign(1, Rect(x0, y0, x1 - x0, y1 - y0));
  }
  for (const Rect& wanted : grabs) {
    const auto r = intersection(integral(wanted), Rect(0, 0, picture.width(), picture.height()));
    if (!r) continue;
    const int x = static_cast<int>(r->x()), y = static_cast<int>(r->y());
    const int w = static_cast<int>(r->width()), h = static_cast<int>(r->height());
    std::optional<Bitmap> piece = opaqueGrabber_->grab(static_cast<int>(part->x()) + x, static_cast<int>(part->y()) + y, w, h);
    if (!piece) return false;
    for (int row = 0; row < h; ++row) {
      std::memcpy(picture.data() + static_cast<size_t>(y + row) * picture.bytesPerRow() + x * 4,
                  piece->data() + static_cast<size_t>(row) * piece->bytesPerRow(), static_cast<size_t>(w) * 4);
    }
  }
  return true;
}

}  // namespace vumo::capture::x11
