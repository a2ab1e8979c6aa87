#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/display_service.h"
#include "capture/image/image.h"
#include "capture/pipeline/screen_frame.h"
#include "capture/pipeline/screen_input.h"

namespace vumo::capture {

class Platform;

// Makes the frames of one display, reading only what changed where the backend can tell: with nothing
// changed and the pointer as it was, the previous frame comes again; with a little changed, only that is
// read, straight into the previous picture once no one holds it any more. While a frame still holds it,
// the picture before it serves, brought up to date by reading what it lacks; with both held, the display
// is read whole into new memory. A frame once handed out never changes. Where the backend cannot tell,
// every frame is read whole. One thread uses it.
class IncrementalScreenFrames {
 public:
  explicit IncrementalScreenFrames(std::shared_ptr<Platform> platform) : platform_(std::move(platform)) {}

  struct Result {
    Image::Ptr frame;
    bool readFailed = false;  // else a missing frame means the crop rectangle lies off the display
  };
  Result next(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer);

 private:
  // Starts watching for changes where there is no watch, then reads the whole display.
  Result readWhole(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer);
  // Reads the whole display; changes up to now must have been taken.
  Result readDisplay(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer);
  // Draws the pointer on the picture in `pixels_`, keeping what lies under it, and makes the frame.
  Result compose(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer);
  // Reads the whole display, then takes the changes asked for ahead.
  Result readAhead(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer);
  // The last picture is held by a frame: the spare becomes the picture, or the display is read whole.
  Result readIntoSpare(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer,
                       const std::vector<Rect>& changed);
  // The changes went into the last picture; the spare lacks them too.
  void spareMisses(const std::vector<Rect>& changed);
  // Whether the areas cover so much of the picture that reading it whole costs less.
  bool mostOf(const std::vector<Rect>& areas) const;
  bool sameAsLast(const Display& display, const ScreenInput::Settings& settings, const PointerState& pointer) const;
  void forget();
  uint8_t* markedPixels() const;
  size_t markedRowBytes() const { return static_cast<size_t>(marked_.width()) * 4; }

  const std::shared_ptr<Platform> platform_;
  std::unique_ptr<DisplayChanges> changes_;
  bool untracked_ = false;  // the backend cannot tell what changed: no watch, nothing kept
  bool mostlyChanged_ = false;  // the last changes seen covered most of the picture

  // The last picture: the display's pixels, with the pointer drawn over `marked_` (whose clean pixels are
  // in underMarks_).
  std::shared_ptr<uint8_t> pixels_;
  int width_ = 0, height_ = 0, bytesPerRow_ = 0;
  Rect marked_;
  std::vector<uint8_t> underMarks_;
  // The picture before the last one, of the same size, with `spareStale_` the areas where it differs
  // from the clean display that the last picture shows.
  std::shared_ptr<uint8_t> spare_;
  std::vector<Rect> spareStale_;
  // What the last frame was made of, and the frame.
  Display display_;
  ScreenInput::Settings settings_;
  PointerState pointer_;
  Image::Ptr frame_;
};

}  // namespace vumo::capture
