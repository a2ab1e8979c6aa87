#include "capture/image/image_ops.h"

#include <algorithm>

#include "capture/image/buffer_pool.h"

namespace vumo::capture {

Image::Ptr cropImage(const Image::Ptr& source, const Rect& area) {
  if (!source) return nullptr;
  const auto inside =
      intersection(integral(area), Rect(0, 0, source->width(), source->height()));
  if (!inside) return nullptr;
  const int x = static_cast<int>(inside->x());
  const int y = static_cast<int>(inside->y());
  return Image::wrap(static_cast<int>(inside->width()), static_cast<int>(inside->height()), source->bytesPerRow(),
                     source->storedRow(y) + static_cast<size_t>(x) * 4, source, source->alphaByte());
}

Rect scaledDrawRect(const Size& source, const Size& output, ScaleMode mode) {
  if (mode == ScaleMode::Stretch || source.width <= 0 || source.height <= 0) {
    return Rect(0, 0, output.width, output.height);
  }
  const double xFactor = output.width / source.width;
  const double yFactor = output.height / source.height;
  const double f = mode == ScaleMode::Fit ? std::min(xFactor, yFactor) : std::max(xFactor, yFactor);
  const double w = source.width * f;
  const double h = source.height * f;
  return Rect((output.width - w) / 2, (output.height - h) / 2, w, h);
}

Image::Ptr scaleImage(const Image& source, int width, int height, ScaleMode mode, ScaleFilter filter) {
  if (!Image::validGeometry(width, height, width * 4)) return nullptr;
  // Memory of an earlier picture of this size, not cleared: the drawing and the bars cover every pixel.
  auto bitmap = Bitmap::over(width, height, width * 4,
                             BufferPool::shared().take(static_cast<size_t>(width) * 4 * height));
  if (!bitmap) return nullptr;
  const Rect drawn = scaledDrawRect(Size{double(source.width()), double(source.height())},
                                    Size{double(width), double(height)}, mode);
  bitmap->draw(source, drawn, filter, BlendMode::Copy);
  const double w = width, h = height;
  for (const Rect& bar : {Rect(0, 0, w, drawn.y()), Rect(0, drawn.maxY(), w, h - drawn.maxY()),
                          Rect(0, drawn.y(), drawn.x(), drawn.height()),
                          Rect(drawn.maxX(), drawn.y(), w - drawn.maxX(), drawn.height())}) {
    bitmap->fillRect(bar, 0);
  }
  return std::move(*bitmap).intoImage();
}

std::vector<uint8_t> rgbaRows(const Image& image) {
  std::vector<uint8_t> out(static_cast<size_t>(image.width()) * 4 * image.height());
  uint8_t* o = out.data();
  // Padding alpha bytes come out opaque; meaningful ones unchanged.
  const uint8_t alphaBits = image.alphaByte() == Image::AlphaByte::Padding ? 0xff : 0x00;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* in = image.storedRow(y);
    for (int x = 0; x < image.width(); ++x, in += 4, o += 4) {
      o[0] = in[2];
      o[1] = in[1];
      o[2] = in[0];
      o[3] = in[3] | alphaBits;
    }
  }
  return out;
}

std::vector<uint8_t> rgbRows(const Image& image, size_t rowBytes) {
  rowBytes = std::max(rowBytes, static_cast<size_t>(image.width()) * 3);
  std::vector<uint8_t> out(rowBytes * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* in = image.storedRow(y);
    uint8_t* o = out.data() + rowBytes * y;
    for (int x = 0; x < image.width(); ++x, in += 4, o += 3) {
      o[0] = in[2];
      o[1] = in[1];
      o[2] = in[0];
    }
  }
  return out;
}

}  // namespace vumo::capture
