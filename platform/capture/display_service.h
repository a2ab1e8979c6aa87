#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

namespace vumo::capture {

struct Display {
  uint32_t id = 0;
  // Global display coordinates: origin at the top-left corner of the main display, y downwards.
  Rect bounds;
  // Screen coordinates: origin at the bottom-left corner of the main display, y upwards.
  Rect frame;
  double backingScaleFactor = 1.0;
  bool isMain = false;
};

// The areas of one display that changed, as the backend learns of them.
class DisplayChanges {
 public:
  virtual ~DisplayChanges() = default;
  // What changed since the last call (the first time: since the watch began), in pixels of the display's
  // picture (top-left origin). nullopt when changes may have gone unseen (the display changed size, the
  // server failed): the caller reads the whole display again.
  virtual std::optional<std::vector<Rect>> take() = 0;
  // Starts the next take without waiting for its answer, where the backend can: a read of the display
  // made before that take() then shows every change it answers with, and both cost one wait. False when
  // nothing changed since the last take, or the backend cannot ask ahead (the default).
  virtual bool askAhead() { return false; }
};

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  // The active displays in the system's order; exactly one is the main display when there are any.
  virtual std::vector<Display> displays() = 0;
  // The whole display as it shows now, in pixels; nullptr for an unknown display or a failed read.
  virtual Image::Ptr displayImage(uint32_t displayId) = 0;
  // The same picture with alpha defined, in memory that belongs to the caller alone: frames are drawn on
  // it and handed out without a copy. This default copies displayImage(); backends that can have the
  // server write a defined alpha straight into such memory do so.
  virtual std::optional<Bitmap> displayBitmap(uint32_t displayId);
  // True while a display has shown no picture yet (a stream whose producer sends frames only when the
  // screen changes): there is nothing to read, and nothing went wrong. False by default.
  virtual bool awaitsFirstPicture(uint32_t displayId);

  // A watch of its own on the changes of one display; nullptr when the backend cannot tell (the default).
  virtual std::unique_ptr<DisplayChanges> watchChanges(uint32_t displayId);
  // Reads `areas` (pixels of the display's picture) into `picture` in place: a bitmap of the display's
  // size that displayBitmap() made and no one else holds. False when they could not all be read, or when
  // the backend cannot read into that picture (the default).
  virtual bool readAreas(uint32_t displayId, Bitmap& picture, const std::vector<Rect>& areas);
};

std::optional<Display> findDisplay(const std::vector<Display>& displays, uint32_t id);
// nullopt when there is no display.
std::optional<Display> mainDisplay(const std::vector<Display>& displays);

}  // namespace vumo::capture
