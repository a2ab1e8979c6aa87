#pragma once

#include <cstdint>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

namespace vumo::capture {

// The part of the image inside `area` (pixels, top-left origin), widened to whole pixels and clipped
// to the image; shares the pixels (and their kind of alpha byte) of the source. nullptr when nothing of
// the area lies on the image.
Image::Ptr cropImage(const Image::Ptr& source, const Rect& area);

enum class ScaleMode {
  Fit = 0,   // the whole source, centred, bars left empty
  Fill = 1,  // the output covered, centred, overflow cut
  Stretch,   // the output covered, proportions given up
};

// Where a source of `source` pixels is drawn inside an output of `output` pixels.
Rect scaledDrawRect(const Size& source, const Size& output, ScaleMode mode);

// A new width x height image (rows of width * 4 bytes) cleared to zero, with the source drawn into it
// as `mode` says. nullptr for an empty size.
Image::Ptr scaleImage(const Image& source, int width, int height, ScaleMode mode, ScaleFilter filter);

// Rows of width * 4 bytes, top row first, each pixel red, green, blue, alpha (alpha premultiplied, and
// 0xff where the image's alpha byte is padding).
std::vector<uint8_t> rgbaRows(const Image& image);

// Rows of rowBytes bytes (at least width * 3), each pixel red, green, blue; the rest of a row is zero.
std::vector<uint8_t> rgbRows(const Image& image, size_t rowBytes);

}  // namespace vumo::capture
