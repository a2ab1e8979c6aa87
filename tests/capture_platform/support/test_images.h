#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "capture/image/image.h"

namespace vumo::capture::test_images {

// An image whose pixel (x, y) is pixel(x, y) (0xAARRGGBB, premultiplied).
inline Image::Ptr makeImage(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
  return Image::copyOf(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), width * 4);
}

inline Image::Ptr solidImage(int width, int height, uint32_t argb) {
  return makeImage(width, height, [argb](int, int) { return argb; });
}

// Opaque, with the coordinates in red (x) and green (y), so that any pixel tells where it came from.
inline uint32_t coordinatePixel(int x, int y) {
  return 0xff000000u | (uint32_t(x & 0xff) << 16) | (uint32_t(y & 0xff) << 8) | 0x55u;
}

inline Image::Ptr coordinateImage(int width, int height) { return makeImage(width, height, coordinatePixel); }

}  // namespace vumo::capture::test_images
