#pragma once

#include <memory>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

namespace vumo::capture {
class Platform;
}

class VumoWindow;

// Draws the system cursor into window and screen frames, which the window-image functions take without
// it. Used on the window capture queue only.
class VumoWindowCursor {
 public:
  using Image = vumo::capture::Image;
  using Point = vumo::capture::Point;

  explicit VumoWindowCursor(std::shared_ptr<vumo::capture::Platform> platform);

  // A new frame: `frame` over opaque black with the cursor on top, scaled to the frame's pixels per point
  // and clipped at the frame's edges. nullptr only without memory for the new frame.
  Image::Ptr appendMouseCursor(const Image& frame, VumoWindow& item);
  // The same for `part`, the area `partArea` (pixels, top-left origin) of a frame of `frameSize` pixels:
  // the cursor lands where it would on the whole frame, and only the part is redrawn.
  Image::Ptr appendMouseCursor(const Image& part, const vumo::capture::Rect& partArea,
                               const vumo::capture::Size& frameSize, VumoWindow& item);
  // The cursor alone, drawn on `canvas`, the part `partArea` of a frame of `frameSize` pixels already over
  // opaque black.
  void drawMouseCursor(vumo::capture::Bitmap& canvas, const vumo::capture::Rect& partArea,
                       const vumo::capture::Size& frameSize, VumoWindow& item);
  // The same with the cursor as cursorImage() read it last.
  void drawReadCursor(vumo::capture::Bitmap& canvas, const vumo::capture::Rect& partArea,
                      const vumo::capture::Size& frameSize, VumoWindow& item);

  // What cursorImage() read last: frames drawn after equal readings show the cursor alike.
  struct Reading {
    Image::Ptr image;
    vumo::capture::Size size;
    Point offset;
    Point location;
    bool operator==(const Reading& o) const {
      return image == o.image && size == o.size && offset == o.offset && location == o.location;
    }
  };
  Reading lastReading() const { return {cursorImage_, cursorSize_, cursorOffset_, mouseLoc_}; }

  // Reading refreshes the image, the hot spot and the mouse location from the system.
  Image::Ptr cursorImage();
  void setCursorImage(Image::Ptr image) { cursorImage_ = std::move(image); }
  const Point& cursorOffset() const { return cursorOffset_; }
  void setCursorOffset(const Point& offset) { cursorOffset_ = offset; }
  // Screen coordinates: origin at the bottom-left corner of the main display, y upwards.
  const Point& mouseLoc() const { return mouseLoc_; }
  void setMouseLoc(const Point& location) { mouseLoc_ = location; }

 private:
  const std::shared_ptr<vumo::capture::Platform> platform_;
  Image::Ptr cursorImage_;
  vumo::capture::Size cursorSize_;  // points
  Point cursorOffset_;
  Point mouseLoc_;
};
