#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/geometry.h"
#include "capture/pipeline/sample_buffer.h"

namespace vumo::capture {

class Platform;

// What to capture of one display. Settings may change at any time; the next frame follows them.
class ScreenInput {
 public:
  struct Settings {
    MediaTime minFrameDuration{1, 60};
    bool capturesCursor = true;
    bool capturesMouseClicks = false;
    // Display points from the display's bottom-left corner, y upwards; empty: the whole display.
    Rect cropRect;
  };

  // nullptr when the platform has no such display.
  static std::shared_ptr<ScreenInput> create(const std::shared_ptr<Platform>& platform, uint32_t displayId);

  uint32_t displayId() const { return displayId_; }
  Settings settings() const;

  // A duration of zero or less means as fast as the display can be read.
  void setMinFrameDuration(MediaTime duration);
  void setCapturesCursor(bool captures);
  void setCapturesMouseClicks(bool captures);
  void setCropRect(const Rect& rect);

 private:
  explicit ScreenInput(uint32_t displayId) : displayId_(displayId) {}

  const uint32_t displayId_;
  mutable std::mutex mutex_;
  Settings settings_;
};

}  // namespace vumo::capture
