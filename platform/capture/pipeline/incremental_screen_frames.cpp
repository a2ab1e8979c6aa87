#include "capture/pipeline/incremental_screen_frames.h"

#include <cstring>

#include "capture/platform.h"

namespace vumo::capture {
namespace {

// Past this share of the picture changed, one read of the whole display costs less than reading the
// changes and copying them in.
constexpr double kMostChangedShare = 0.5;

bool samePointer(const PointerState& a, const PointerState& b) {
  const bool sameCursor = a.cursor.has_value() == b.cursor.has_value() &&
                          (!a.cursor || (a.cursor->image == b.cursor->image && a.cursor->size == b.cursor->size &&
                                         a.cursor->hotSpot == b.cursor->hotSpot));
  return sameCursor && a.location == b.location && a.pressedButtons == b.pressedButtons;
}

bool sameLook(const ScreenInput::Settings& a, const ScreenInput::Settings& b) {
  return a.capturesCursor == b.capturesCursor && a.capturesMouseClicks == b.capturesMouseClicks &&
         a.cropRect == b.cropRect;
}

double areaOf(const std::vector<Rect>& rects) {
  double sum = 0;
  for (const Rect& r : rects) sum += r.width() * r.height();
  return sum;
}

// Rows of `rowBytes` bytes from one place to another.
void copyRows(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, int rows, size_t rowBytes) {
  for (int y = 0; y < rows; ++y) std::memcpy(to + y * toStride, from + y * fromStride, rowBytes);
}

}  // namespace

IncrementalScreenFrames::Result IncrementalScreenFrames::next(const Display& display,
                                                              const ScreenInput::Settings& settings,
                                                              const PointerState& pointer) {
  if (untracked_ || !pixels_ || display.id != display_.id || !(display.frame == display_.frame)) {
    return readWhole(display, settings, pointer);
  }
  // Most of the picture changed last time, and something changed again: the display is read whole
  // while the changes are asked for, in one wait instead of two.
  if (mostlyChanged_ && changes_->askAhead()) return readAhead(display, settings, pointer);
  std::optional<std::vector<Rect>> changed = changes_->take();
  if (!changed) {
    changes_.reset();
    return readWhole(display, settings, pointer);
  }
  // The changes are taken: what is drawn from now on shows in the next take.
  const bool most = mostOf(*changed);
  if (!changed->empty()) mostlyChanged_ = most;
  if (most) return readDisplay(display, settings, pointer);
  if (changed->empty() && sameAsLast(display, settings, pointer)) return {frame_};

  frame_.reset();
  if (pixels_.use_count() != 1) return readIntoSpare(display, settings, pointer, *changed);
  // The pointer comes off: what lay under it returns.
  copyRows(underMarks_.data(), markedRowBytes(), markedPixels(), bytesPerRow_, static_cast<int>(marked_.height()),
           markedRowBytes());
  if (!changed->empty()) {
    auto picture = Bitmap::over(width_, height_, bytesPerRow_, pixels_);
    if (!picture || !platform_->displays().readAreas(display.id, *picture, *changed)) {
      return readWhole(display, settings, pointer);
    }
  }
  spareMisses(*changed);
  return compose(display, settings, pointer);
}

IncrementalScreenFrames::Result IncrementalScreenFrames::readAhead(const Display& display,
                                                                   const ScreenInput::Settings& settings,
                                                                   const PointerState& pointer) {
  Result made = readDisplay(display, settings, pointer);
  const std::optional<std::vector<Rect>> changed = changes_->take();
  if (!changed) {
    changes_.reset();
    return readWhole(display, settings, pointer);
  }
  mostlyChanged_ = mostOf(*changed);
  return made;
}

IncrementalScreenFrames::Result IncrementalScreenFrames::readIntoSpare(const Display& display,
                                                                       const ScreenInput::Settings& settings,
                                                                       const PointerState& pointer,
                                                                       const std::vector<Rect>& changed) {
  // What the held picture lacks: the changes, and the clean pixels under its pointer.
  std::vector<Rect> held = changed;
  if (!marked_.isEmpty()) held.push_back(marked_);
  std::shared_ptr<uint8_t> heldPixels = pixels_;
  const int width = width_, height = height_;
  if (!spare_ || spare_.use_count() != 1) {
    // Both held: the display is read whole into new memory; the held picture may serve as the spare later.
    Result made = readDisplay(display, settings, pointer);
    if (made.frame && width_ == width && height_ == height) {
      spare_ = std::move(heldPixels);
      spareStale_ = std::move(held);
    }
    return made;
  }
  std::vector<Rect> stale = std::move(spareStale_);
  stale.insert(stale.end(), changed.begin(), changed.end());
  auto picture = Bitmap::over(width_, height_, bytesPerRow_, spare_);
  if (!picture || !platform_->displays().readAreas(display.id, *picture, stale)) {
    return readWhole(display, settings, pointer);
  }
  pixels_ = std::move(spare_);
  spare_ = std::move(heldPixels);
  spareStale_ = std::move(held);
  return compose(display, settings, pointer);
}

void IncrementalScreenFrames::spareMisses(const std::vector<Rect>& changed) {
  if (!spare_) return;
  spareStale_.insert(spareStale_.end(), changed.begin(), changed.end());
  // Past this, reading the display whole costs less than bringing the spare up to date.
  constexpr size_t kMostStaleAreas = 32;
  if (spareStale_.size() > kMostStaleAreas || mostOf(spareStale_)) {
    spare_.reset();
    spareStale_.clear();
  }
}

IncrementalScreenFrames::Result IncrementalScreenFrames::readWhole(const Display& display,
                                                                   const ScreenInput::Settings& settings,
                                                                   const PointerState& pointer) {
  // The watch begins before the read, so that nothing drawn after the read goes unseen.
  if (!untracked_ && (!changes_ || display.id != display_.id)) {
    changes_ = platform_->displays().watchChanges(display.id);
    untracked_ = !changes_;
  }
  if (changes_) changes_->take();
  return readDisplay(display, settings, pointer);
}

IncrementalScreenFrames::Result IncrementalScreenFrames::readDisplay(const Display& display,
                                                                     const ScreenInput::Settings& settings,
                                                                     const PointerState& pointer) {
  forget();
  std::optional<Bitmap> picture = platform_->displays().displayBitmap(display.id);
  if (!picture) return {nullptr, true};
  if (untracked_) return {composeScreenFrame(display, std::move(*picture), settings, pointer)};
  pixels_ = picture->memory();
  width_ = picture->width();
  height_ = picture->height();
  bytesPerRow_ = picture->bytesPerRow();
  return compose(display, settings, pointer);
}

IncrementalScreenFrames::Result IncrementalScreenFrames::compose(const Display& display,
                                                                 const ScreenInput::Settings& settings,
                                                                 const PointerState& pointer) {
  marked_ = screenFrameMarksArea(display, width_, height_, settings, pointer);
  underMarks_.resize(markedRowBytes() * static_cast<size_t>(marked_.height()));
  copyRows(markedPixels(), bytesPerRow_, underMarks_.data(), markedRowBytes(), static_cast<int>(marked_.height()),
           markedRowBytes());
  display_ = display;
  settings_ = settings;
  pointer_ = pointer;
  frame_ = composeScreenFrame(display, *Bitmap::over(width_, height_, bytesPerRow_, pixels_), settings, pointer);
  return {frame_};
}

bool IncrementalScreenFrames::mostOf(const std::vector<Rect>& areas) const {
  return areaOf(areas) > kMostChangedShare * width_ * height_;
}

bool IncrementalScreenFrames::sameAsLast(const Display& display, const ScreenInput::Settings& settings,
                                         const PointerState& pointer) const {
  return frame_ && display.id == display_.id && display.frame == display_.frame && sameLook(settings, settings_) &&
         samePointer(pointer, pointer_);
}

uint8_t* IncrementalScreenFrames::markedPixels() const {
  return pixels_.get() + static_cast<size_t>(marked_.y()) * bytesPerRow_ + static_cast<size_t>(marked_.x()) * 4;
}

void IncrementalScreenFrames::forget() {
  pixels_.reset();
  spare_.reset();
  spareStale_.clear();
  frame_.reset();
  marked_ = Rect();
}

}  // namespace vumo::capture
