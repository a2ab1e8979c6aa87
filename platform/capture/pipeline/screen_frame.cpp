#include "capture/pipeline/screen_frame.h"

#include <algorithm>
#include <cmath>

#include "capture/image/image_ops.h"

namespace vumo::capture {
namespace {

constexpr double kClickRingRadius = 18;  // points
constexpr double kClickRingThickness = 4;
constexpr uint32_t kClickRingColor = 0xb0ffc800u;  // amber, 70 %

// The crop rectangle in the picture's pixels (top-left origin); the whole picture when there is none.
Rect frameArea(const Display& display, const Image& picture, const ScreenInput::Settings& settings) {
  const double scale = picture.width() / display.frame.width();
  if (settings.cropRect.isEmpty()) return Rect(0, 0, picture.width(), picture.height());
  // The crop rectangle counts from the display's bottom-left corner; pictures from their top-left one.
  const Rect& c = settings.cropRect;
  return Rect(c.x() * scale, (display.frame.height() - c.maxY()) * scale, c.width() * scale, c.height() * scale);
}

// What the pointer adds to a frame whose top-left pixel is `origin` of the display's picture.
struct PointerMarks {
  Point at;  // the pointer, in the frame's pixels
  double ringRadius = 0;
  double ringThickness = 0;
  bool ring = false;
  Rect cursorArea;
  bool cursor = false;

  PointerMarks(const Display& display, double scale, const Point& origin, const Size& frameSize,
               const ScreenInput::Settings& settings, const PointerState& pointer)
      : at{(pointer.location.x - display.frame.x()) * scale - origin.x,
           (display.frame.maxY() - pointer.location.y) * scale - origin.y},
        ringRadius(kClickRingRadius * scale),
        ringThickness(kClickRingThickness * scale) {
    const Rect bounds(0, 0, frameSize.width, frameSize.height);
    ring = settings.capturesMouseClicks && pointer.pressedButtons != 0 &&
           intersection(Rect(at.x - ringRadius, at.y - ringRadius, 2 * ringRadius, 2 * ringRadius), bounds);
    if (settings.capturesCursor && pointer.cursor && pointer.cursor->image) {
      const CursorImage& c = *pointer.cursor;
      cursorArea = Rect(at.x - c.hotSpot.x * scale, at.y - c.hotSpot.y * scale, c.size.width * scale,
                        c.size.height * scale);
    }
    cursor = !cursorArea.isEmpty() && intersection(cursorArea, bounds);
  }

  bool any() const { return ring || cursor; }

  // What the marks may touch, in whole pixels.
  Rect area() const {
    std::optional<Rect> all;
    const auto add = [&all](const Rect& r) {
      const Rect whole = integral(r);
      if (!all) {
        all = whole;
        return;
      }
      const double x0 = std::min(all->x(), whole.x()), y0 = std::min(all->y(), whole.y());
      all = Rect(x0, y0, std::max(all->maxX(), whole.maxX()) - x0, std::max(all->maxY(), whole.maxY()) - y0);
    };
    if (ring) add(Rect(at.x - ringRadius, at.y - ringRadius, 2 * ringRadius, 2 * ringRadius));
    if (cursor) add(cursorArea);
    return all ? *all : Rect();
  }

  // Touches only the pixels under the ring and the cursor.
  void drawInto(Bitmap& bitmap, const PointerState& pointer) const {
    if (ring) bitmap.drawRing(at, ringRadius, ringThickness, kClickRingColor);
    if (cursor) bitmap.draw(*pointer.cursor->image, cursorArea, ScaleFilter::Bilinear, BlendMode::Over);
  }
};

}  // namespace

Image::Ptr composeScreenFrame(const Display& display, const Image::Ptr& picture, const ScreenInput::Settings& settings,
                              const PointerState& pointer) {
  if (!picture || display.frame.isEmpty()) return nullptr;
  const Rect area = frameArea(display, *picture, settings);
  const Image::Ptr frame = settings.cropRect.isEmpty() ? picture : cropImage(picture, area);
  if (!frame) return nullptr;
  const Point origin{std::max(0.0, std::floor(area.x())), std::max(0.0, std::floor(area.y()))};
  const PointerMarks marks(display, picture->width() / display.frame.width(), origin,
                           Size{double(frame->width()), double(frame->height())}, settings, pointer);
  // Nothing to draw on this frame and every alpha byte meaningful: hand out the picture itself.
  if (!marks.any() && frame->alphaByte() == Image::AlphaByte::Premultiplied) return frame;

  // The one copy a frame needs, also the one that makes padding alpha opaque.
  auto bitmap = Bitmap::copyOf(*frame);
  if (!bitmap) return nullptr;
  marks.drawInto(*bitmap, pointer);
  return std::move(*bitmap).intoImage();
}

Image::Ptr composeScreenFrame(const Display& display, Bitmap&& picture, const ScreenInput::Settings& settings,
                              const PointerState& pointer) {
  if (display.frame.isEmpty()) return nullptr;
  const PointerMarks marks(display, picture.width() / display.frame.width(), Point{0, 0},
                           Size{double(picture.width()), double(picture.height())}, settings, pointer);
  marks.drawInto(picture, pointer);
  const Image::Ptr whole = std::move(picture).intoImage();
  if (!whole || settings.cropRect.isEmpty()) return whole;
  // A view of the crop rectangle, rows as long as the display's: no copy either.
  return cropImage(whole, frameArea(display, *whole, settings));
}

Rect screenFrameMarksArea(const Display& display, int width, int height, const ScreenInput::Settings& settings,
                          const PointerState& pointer) {
  if (display.frame.isEmpty()) return Rect();
  const PointerMarks marks(display, width / display.frame.width(), Point{0, 0}, Size{double(width), double(height)},
                           settings, pointer);
  const auto inside = intersection(marks.area(), Rect(0, 0, width, height));
  return inside ? *inside : Rect();
}

}  // namespace vumo::capture
