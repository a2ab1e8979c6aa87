#include "screencapture/window/VumoWindowCursor.h"

#include "capture/image/bitmap.h"
#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"

using vumo::capture::Bitmap;
using vumo::capture::BlendMode;
using vumo::capture::Platform;
using vumo::capture::Rect;
using vumo::capture::ScaleFilter;

namespace {

// The main display's height in points; the mouse's y counts up from its bottom edge.
double mainDisplayHeight(Platform& platform) {
  const auto main = vumo::capture::mainDisplay(platform.displays().displays());
  return main ? main->bounds.height() : 0;
}

}  // namespace

VumoWindowCursor::VumoWindowCursor(std::shared_ptr<Platform> platform) : platform_(std::move(platform)) {}

VumoWindowCursor::Image::Ptr VumoWindowCursor::cursorImage() {
  auto& cursor = platform_->cursor();
  const auto current = cursor.currentCursor();
  cursorImage_ = current ? current->image : nullptr;
  cursorSize_ = current ? current->size : vumo::capture::Size{};
  cursorOffset_ = current ? current->hotSpot : Point{};
  mouseLoc_ = cursor.mouseLocation();
  return cursorImage_;
}

VumoWindowCursor::Image::Ptr VumoWindowCursor::appendMouseCursor(const Image& frame, VumoWindow& item) {
  return appendMouseCursor(frame, Rect(0, 0, frame.width(), frame.height()),
                           vumo::capture::Size{double(frame.width()), double(frame.height())}, item);
}

VumoWindowCursor::Image::Ptr VumoWindowCursor::appendMouseCursor(const Image& part, const Rect& partArea,
                                                                 const vumo::capture::Size& frameSize,
                                                                 VumoWindow& item) {
  // Tight rows even for a part of a larger frame: the frame is handed on as it is.
  auto canvas = Bitmap::overBlack(part, part.width() * 4);
  if (!canvas) return nullptr;
  drawMouseCursor(*canvas, partArea, frameSize, item);
  return std::move(*canvas).intoImage();
}

void VumoWindowCursor::drawMouseCursor(Bitmap& canvas, const Rect& partArea, const vumo::capture::Size& frameSize,
                                       VumoWindow& item) {
  cursorImage();
  drawReadCursor(canvas, partArea, frameSize, item);
}

void VumoWindowCursor::drawReadCursor(Bitmap& canvas, const Rect& partArea, const vumo::capture::Size& frameSize,
                                      VumoWindow& item) {
  const Image::Ptr& cursor = cursorImage_;
  const double W = frameSize.width;
  const double H = frameSize.height;
  const int mxi = static_cast<int>(mouseLoc_.x);
  const int myi = static_cast<int>(mouseLoc_.y);
  const int cwi = cursor ? static_cast<int>(cursorSize_.width) : 0;
  const int chi = cursor ? static_cast<int>(cursorSize_.height) : 0;

  const Rect reference = item.isScreen() ? item.deskBounds(*platform_) : item.windowBounds();
  const double sx = reference.width() > 0 ? W / reference.width() : 0;
  const double sy = reference.height() > 0 ? H / reference.height() : 0;
  const int csw = static_cast<int>(cwi * sx);
  const int csh = static_cast<int>(chi * sy);

  // The cursor's lower-left corner, in pixels up from the frame's lower-left corner.
  double X = 0;
  double Y = 0;
  const Rect& b = item.windowBounds();
  if (item.isScreen()) {
    X = (mxi - b.x()) * sx - (csw / 2);
    Y = (myi - b.y()) * sy - csh;
  } else {
    const int yTop = static_cast<int>(myi - ((chi / 2) + cursorOffset_.y));
    X = (static_cast<int>(mxi - cursorOffset_.x) - b.x()) * sx;
    Y = (b.height() - ((mainDisplayHeight(*platform_) - yTop) - b.y())) * sy;
  }

  if (cursor && csw > 0 && csh > 0) {
    const int x = static_cast<int>(X);
    const int y = static_cast<int>(Y);
    // Bitmaps count rows from the top.
    canvas.draw(*cursor, Rect(x - partArea.x(), static_cast<int>(H) - y - csh - partArea.y(), csw, csh),
                ScaleFilter::Bilinear, BlendMode::Over);
  }
}
