#pragma once

#include <cstdint>

#include "capture/pixel_buffer/pixel_buffer.h"

namespace vumo::capture {

// A point in time as value / timescale seconds.
struct MediaTime {
  int64_t value = 0;
  int32_t timescale = 1;
};

// One frame of the screen input: BGRA pixels of the display (or its crop rectangle) and when they were
// taken, on the monotonic clock in microseconds.
struct SampleBuffer {
  PixelBufferRef pixelBuffer;
  MediaTime presentationTime;
};

}  // namespace vumo::capture
