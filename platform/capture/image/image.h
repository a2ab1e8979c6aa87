#pragma once

#include <cstdint>
#include <memory>

namespace vumo::capture {

// An immutable picture: 32-bit pixels in blue, green, red, alpha byte order with premultiplied alpha,
// top row first. Shared by reference; whoever holds it may read it from any thread.
class Image {
 public:
  using Ptr = std::shared_ptr<const Image>;

  // A copy of the rows of `pixels`; nullptr for an empty or oversized geometry.
  static Ptr copyOf(int width, int height, const uint8_t* pixels, int bytesPerRow);
  // Pixels owned elsewhere, kept alive by `owner` as long as the image lives (no copy).
  static Ptr wrap(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  const uint8_t* data() const { return pixels_; }
  const uint8_t* row(int y) const { return pixels_ + static_cast<size_t>(y) * bytesPerRow_; }
  // 0xAARRGGBB of one pixel.
  uint32_t pixel(int x, int y) const;

  // True when width, height and row length describe usable 32-bit rows.
  static bool validGeometry(int width, int height, int bytesPerRow);

 private:
  Image(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner);

  int width_;
  int height_;
  int bytesPerRow_;
  const uint8_t* pixels_;
  std::shared_ptr<const void> owner_;
};

}  // namespace vumo::capture
