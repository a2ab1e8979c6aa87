#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace vumo::capture {

// An immutable picture: 32-bit pixels in blue, green, red, alpha byte order with premultiplied alpha,
// top row first. Shared by reference; whoever holds it may read it from any thread.
class Image {
 public:
  using Ptr = std::shared_ptr<const Image>;

  // What the fourth byte of each stored pixel holds.
  enum class AlphaByte {
    Premultiplied,  // alpha, the colour bytes premultiplied by it
    // Nothing: the picture is opaque. Depth-24 X pixels leave the byte undefined, and setting it in
    // every pixel would cost a pass over the whole picture that most uses never need.
    Padding,
  };

  // A copy of the rows of `pixels`; nullptr for an empty or oversized geometry.
  static Ptr copyOf(int width, int height, const uint8_t* pixels, int bytesPerRow);
  // Pixels owned elsewhere, kept alive by `owner` as long as the image lives (no copy).
  static Ptr wrap(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner,
                  AlphaByte alpha = AlphaByte::Premultiplied);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  AlphaByte alphaByte() const { return alpha_; }

  // The pixels with a defined alpha byte. Where it is padding, a copy with opaque alpha (rows of
  // bytesPerRow()) is made on first use and kept; nullptr only when there is no memory for it.
  const uint8_t* data() const;
  const uint8_t* row(int y) const {
    const uint8_t* pixels = data();
    return pixels ? pixels + static_cast<size_t>(y) * bytesPerRow_ : nullptr;
  }
  // 0xAARRGGBB of one pixel, alpha defined; never makes the copy.
  uint32_t pixel(int x, int y) const;

  // The pixels as stored, for code that reads alphaByte() itself (pixman, crops): never a copy.
  const uint8_t* storedData() const { return pixels_; }
  const uint8_t* storedRow(int y) const { return pixels_ + static_cast<size_t>(y) * bytesPerRow_; }

  // True when width, height and row length describe usable 32-bit rows.
  static bool validGeometry(int width, int height, int bytesPerRow);

 private:
  Image(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner,
        AlphaByte alpha);

  int width_;
  int height_;
  int bytesPerRow_;
  const uint8_t* pixels_;
  std::shared_ptr<const void> owner_;
  AlphaByte alpha_;
  mutable std::once_flag opaqueOnce_;
  mutable Ptr opaque_;
};

}  // namespace vumo::capture
