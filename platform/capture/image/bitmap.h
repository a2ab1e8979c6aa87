#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "capture/geometry.h"
#include "capture/image/image.h"
#include "capture/image/pixman_ref.h"

namespace vumo::capture {

enum class ScaleFilter {
  Bilinear,     // frames
  HighQuality,  // area-averaging when shrinking, bilinear when enlarging
};

enum class BlendMode {
  Copy,  // the drawn pixels replace what was there
  Over,  // the drawn pixels are composited over what was there
};

// A picture being drawn: the same pixel layout as Image, writable, cleared to zero (transparent black)
// when created. Becomes an Image when done, without a copy.
class Bitmap {
 public:
  // Rows of bytesPerRow bytes (0: width * 4). Empty for an unusable geometry or without memory.
  static std::optional<Bitmap> create(int width, int height, int bytesPerRow = 0);
  // The frame composited over opaque black: transparent and translucent parts turn black. Rows of
  // bytesPerRow bytes (0: the frame's own row length).
  static std::optional<Bitmap> overBlack(const Image& frame, int bytesPerRow = 0);
  // The image's pixels, alpha defined (opaque where the image's alpha byte is padding), in rows of
  // bytesPerRow bytes (0: width * 4; the rest of a longer row is zero).
  static std::optional<Bitmap> copyOf(const Image& image, int bytesPerRow = 0);
  // Pixels that already hold a picture with alpha defined (not cleared), kept alive by `pixels`.
  static std::optional<Bitmap> over(int width, int height, int bytesPerRow, std::shared_ptr<uint8_t> pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  uint8_t* data() { return pixels_.get(); }
  // The memory, shared with whoever keeps it.
  const std::shared_ptr<uint8_t>& memory() const { return pixels_; }

  // Draws `source` scaled into `destination` (pixels, top-left origin, may be fractional and may reach
  // outside: what falls outside the bitmap is clipped away).
  void draw(const Image& source, const Rect& destination, ScaleFilter filter, BlendMode mode);

  // Paints the rectangle (pixels, clipped to the bitmap) with one colour (0xAARRGGBB, premultiplied).
  void fillRect(const Rect& area, uint32_t color);

  // Draws a ring of the colour (0xAARRGGBB, straight alpha) around a centre, clipped to the bitmap.
  void drawRing(const Point& center, double radius, double thickness, uint32_t color);

  Image::Ptr intoImage() &&;

 private:
  Bitmap(int width, int height, int bytesPerRow, std::shared_ptr<uint8_t> pixels);
  // Memory not cleared but for the bytes past each row's pixels: for callers that write every pixel.
  static std::optional<Bitmap> forEveryPixel(int width, int height, int bytesPerRow);
  PixmanImage pixmanTarget();

  int width_;
  int height_;
  int bytesPerRow_;
  std::shared_ptr<uint8_t> pixels_;
};

}  // namespace vumo::capture
