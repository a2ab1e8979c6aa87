#pragma once

#include <cstdint>

#include "capture/pixel_buffer/pixel_buffer.h"
#include "vumo_screencapture_types.h"

// What the window capture path hands to the capture session.
class VumoWindowCaptureSessionDelegate {
 public:
  virtual ~VumoWindowCaptureSessionDelegate() = default;

  // One window frame; the buffer is valid during the call only. recordTime is in milliseconds and
  // already holds the time stamp offset.
  virtual void onCapturedWindowImage(vumo::capture::PixelBuffer &buffer, uint32_t windowID, uint64_t recordTime) = 0;
  // The captured area moved or changed size (screen coordinates, top-left origin), on the main queue.
  virtual void onCapturedAreaChange(vumo_screencapture_rect rect) = 0;
  // The captured window is gone.
  virtual void captureSessionRuntimeErrorOccur() = 0;
};
