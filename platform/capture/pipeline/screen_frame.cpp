#include "capture/pipeline/screen_frame.h"

#include <algorithm>
#include <cmath>

#include "capture/image/bitmap.h"
#include "capture/image/image_ops.h"

namespace vumo::capture {
namespace {

constexpr double kClickRingRadius = 18;  // points
constexpr double kClickRingThickness = 4;
constexpr uint32_t kClickRingColor = 0xb0ffc800u;  // amber, 70 %

}  // namespace

Image::Ptr composeScreenFrame(const Display& display, const Image::Ptr& picture, const ScreenInput::Settings& settings,
                              const PointerState& pointer) {
  if (!picture || display.frame.isEmpty()) return nullptr;
  const double scale = picture->width() / display.frame.width();
  // The crop rectangle counts from the display's bottom-left corner; pictures from their top-left one.
  Rect area(0, 0, picture->width(), picture->height());
  Image::Ptr frame = picture;
  if (!settings.cropRect.isEmpty()) {
    const Rect& c = settings.cropRect;
    area = Rect(c.x() * scale, (display.frame.height() - c.maxY()) * scale, c.width() * scale, c.height() * scale);
    frame = cropImage(picture, area);
  }
  if (!frame) return nullptr;
  const Point origin{std::max(0.0, std::floor(area.x())), std::max(0.0, std::floor(area.y()))};

  // The pointer in the frame's pixels.
  const Point at{(pointer.location.x - display.frame.x()) * scale - origin.x,
                 (display.frame.maxY() - pointer.location.y) * scale - origin.y};
  const Rect bounds(0, 0, frame->width(), frame->height());
  const double ringRadius = kClickRingRadius * scale;
  const bool ring = settings.capturesMouseClicks && pointer.pressedButtons != 0 &&
                    intersection(Rect(at.x - ringRadius, at.y - ringRadius, 2 * ringRadius, 2 * ringRadius), bounds);
  Rect cursorArea;
  if (settings.capturesCursor && pointer.cursor && pointer.cursor->image) {
    const CursorImage& c = *pointer.cursor;
    cursorArea = Rect(at.x - c.hotSpot.x * scale, at.y - c.hotSpot.y * scale, c.size.width * scale,
                      c.size.height * scale);
  }
  const bool cursor = !cursorArea.isEmpty() && intersection(cursorArea, bounds);
  // Nothing to draw on this frame and every alpha byte meaningful: hand out the picture itself.
  const bool definedAlpha = frame->alphaByte() == Image::AlphaByte::Premultiplied;
  if (!ring && !cursor && definedAlpha) return frame;

  // The one copy a frame needs, also the one that makes padding alpha opaque.
  auto bitmap = Bitmap::copyOf(*frame);
  if (!bitmap) return nullptr;
  if (ring) bitmap->drawRing(at, ringRadius, kClickRingThickness * scale, kClickRingColor);
  if (cursor) bitmap->draw(*pointer.cursor->image, cursorArea, ScaleFilter::Bilinear, BlendMode::Over);
  return std::move(*bitmap).intoImage();
}

}  // namespace vumo::capture
