#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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

// An opaque image whose alpha byte is padding, as a depth-24 X picture: rows of bytesPerRow bytes, pixel
// (x, y) the colour of coordinatePixel(x, y), its fourth byte stored as junk(x, y).
inline Image::Ptr paddedCoordinateImage(int width, int height, int bytesPerRow,
                                        const std::function<uint8_t(int, int)>& junk) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(bytesPerRow) * height, 0x5a);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = (coordinatePixel(x, y) & 0x00ffffffu) | uint32_t(junk(x, y)) << 24;
      std::memcpy(bytes->data() + static_cast<size_t>(y) * bytesPerRow + x * 4, &p, 4);
    }
  }
  return Image::wrap(width, height, bytesPerRow, bytes->data(), bytes, Image::AlphaByte::Padding);
}

// How many pixels of 32-bit rows have an alpha byte (the fourth of each pixel) other than 0xff.
inline size_t countNonOpaque(const uint8_t* bytes, int width, int height, size_t bytesPerRow) {
  size_t count = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bytes + y * bytesPerRow;
    for (int x = 0; x < width; ++x) count += row[x * 4 + 3] != 0xff;
  }
  return count;
}

}  // namespace vumo::capture::test_images
