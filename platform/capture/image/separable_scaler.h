#pragma once

#include <cstdint>

#include "capture/geometry.h"
#include "capture/image/image.h"

namespace vumo::capture {

// How each output pixel is stored.
enum class OutputPixels {
  Bgra,  // four bytes as Image stores them, alpha defined (opaque where the source's is padding)
  Rgb,   // three bytes red, green, blue; each row is zero after its last pixel
};

// Rows of bytesPerRow bytes at `pixels`; the scaler writes the pixels x0..x1-1 of the rows y0..y1-1.
struct ScaleTarget {
  uint8_t* pixels;
  int bytesPerRow;
  OutputPixels layout;
  int x0, y0, x1, y1;
};

// Draws `source` scaled onto `destination` (target pixels, may be fractional and reach outside the target)
// with one pass over the source rows and one write of each output pixel. An axis that shrinks averages
// each output pixel's footprint on the source (the area filter); one that enlarges interpolates linearly
// between pixel centres. Beyond its edges the source repeats its edge pixels. The working rows stay with
// the calling thread for its next call.
void scaleSeparable(const Image& source, const Rect& destination, const ScaleTarget& target);

}  // namespace vumo::capture
