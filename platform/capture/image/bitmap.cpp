#include "capture/image/bitmap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "capture/image/separable_scaler.h"

namespace vumo::capture {
namespace {

struct PixelRect {
  int x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelRect clipToPixels(const Rect& r, int width, int height) {
  return {std::max(0, static_cast<int>(std::lround(r.x()))), std::max(0, static_cast<int>(std::lround(r.y()))),
          std::min(width, static_cast<int>(std::lround(r.maxX()))),
          std::min(height, static_cast<int>(std::lround(r.maxY())))};
}

// Bilinear below this shrink factor: the area filter only pays off when many source pixels meet.
constexpr double kAreaFilterFromFactor = 1.0 / 0.75;

void setFilter(pixman_image_t* source, ScaleFilter filter, double xScale, double yScale) {
  if (filter == ScaleFilter::HighQuality && (xScale > kAreaFilterFromFactor || yScale > kAreaFilterFromFactor)) {
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(1.0, xScale)), pixman_double_to_fixed(std::max(1.0, yScale)),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, 4, 4);
    if (params != nullptr) {
      pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
      std::free(params);
      return;
    }
  }
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

}  // namespace

Bitmap::Bitmap(int width, int height, int bytesPerRow, std::shared_ptr<uint8_t> pixels)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), pixels_(std::move(pixels)) {}

PixmanImage Bitmap::pixmanTarget() {
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_,
                                              reinterpret_cast<uint32_t*>(pixels_.get()), bytesPerRow_));
}

std::optional<Bitmap> Bitmap::create(int width, int height, int bytesPerRow) {
  if (bytesPerRow == 0) bytesPerRow = width * 4;
  if (!Image::validGeometry(width, height, bytesPerRow)) return std::nullopt;
  std::shared_ptr<uint8_t> pixels(static_cast<uint8_t*>(std::calloc(height, bytesPerRow)), std::free);
  if (!pixels) return std::nullopt;
  return Bitmap(width, height, bytesPerRow, std::move(pixels));
}

std::optional<Bitmap> Bitmap::over(int width, int height, int bytesPerRow, std::shared_ptr<uint8_t> pixels) {
  if (!pixels || !Image::validGeometry(width, height, bytesPerRow)) return std::nullopt;
  return Bitmap(width, height, bytesPerRow, std::move(pixels));
}

std::optional<Bitmap> Bitmap::overBlack(const Image& frame, int bytesPerRow) {
  if (bytesPerRow == 0) bytesPerRow = frame.bytesPerRow();
  // Premultiplied pixels over opaque black keep their colour bytes and become opaque: exactly what
  // pixman's copy of the pixels read as opaque (alpha byte taken for padding) writes.
  const Image::Ptr opaque = Image::wrap(frame.width(), frame.height(), frame.bytesPerRow(), frame.storedData(),
                                        nullptr, Image::AlphaByte::Padding);
  if (!opaque) return std::nullopt;
  return copyOf(*opaque, bytesPerRow);
}

std::optional<Bitmap> Bitmap::forEveryPixel(int width, int height, int bytesPerRow) {
  if (bytesPerRow == 0) bytesPerRow = width * 4;
  if (!Image::validGeometry(width, height, bytesPerRow)) return std::nullopt;
  // Every pixel is written by the caller: clearing the memory first would be a pass for nothing.
  std::shared_ptr<uint8_t> pixels(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(height) * bytesPerRow)),
                                  std::free);
  if (!pixels) return std::nullopt;
  Bitmap bitmap(width, height, bytesPerRow, std::move(pixels));
  const size_t used = static_cast<size_t>(width) * 4;
  for (int y = 0; used < static_cast<size_t>(bytesPerRow) && y < height; ++y) {
    std::memset(bitmap.data() + static_cast<size_t>(y) * bytesPerRow + used, 0, bytesPerRow - used);
  }
  return bitmap;
}

std::optional<Bitmap> Bitmap::copyOf(const Image& image, int bytesPerRow) {
  const int width = image.width(), height = image.height();
  auto made = forEveryPixel(width, height, bytesPerRow);
  if (!made) return std::nullopt;
  Bitmap& bitmap = *made;
  PixmanImage target = bitmap.pixmanTarget();
  PixmanImage source = pixmanSource(image);
  if (!target || !source) return std::nullopt;
  // Copying from a source without alpha, pixman writes it opaque.
  pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, width, height);
  return bitmap;
}

void Bitmap::draw(const Image& source, const Rect& destination, ScaleFilter filter, BlendMode mode) {
  const PixelRect area = clipToPixels(destination, width_, height_);
  if (area.empty() || destination.isEmpty()) return;
  if (filter == ScaleFilter::HighQuality && mode == BlendMode::Copy) {
    scaleSeparable(source, destination,
                   ScaleTarget{pixels_.get(), bytesPerRow_, OutputPixels::Bgra, area.x0, area.y0, area.x1, area.y1});
    return;
  }
  PixmanImage target = pixmanTarget();
  PixmanImage src = pixmanSource(source);
  if (!target || !src) return;

  // The transform maps target coordinates to source coordinates; pixman samples at pixel centres.
  const double xScale = source.width() / destination.width();
  const double yScale = source.height() / destination.height();
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = pixman_double_to_fixed(xScale);
  transform.matrix[0][2] = pixman_double_to_fixed(-destination.x() * xScale);
  transform.matrix[1][1] = pixman_double_to_fixed(yScale);
  transform.matrix[1][2] = pixman_double_to_fixed(-destination.y() * yScale);
  pixman_image_set_transform(src.get(), &transform);
  setFilter(src.get(), filter, xScale, yScale);
  // Edge pixels are repeated so that the filter does not fade the borders into transparency.
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);

  pixman_image_composite32(mode == BlendMode::Copy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, src.get(), nullptr,
                           target.get(), area.x0, area.y0, 0, 0, area.x0, area.y0, area.x1 - area.x0,
                           area.y1 - area.y0);
}

void Bitmap::fillRect(const Rect& area, uint32_t color) {
  const PixelRect r = clipToPixels(area, width_, height_);
  if (r.empty()) return;
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* row = pixels_.get() + static_cast<size_t>(y) * bytesPerRow_;
    for (int x = r.x0; x < r.x1; ++x) std::memcpy(row + x * 4, &color, 4);
  }
}

void Bitmap::drawRing(const Point& center, double radius, double thickness, uint32_t color) {
  if (!(radius > 0) || !(thickness > 0)) return;
  const Rect box(center.x - radius, center.y - radius, radius * 2, radius * 2);
  const PixelRect area = clipToPixels(integral(box), width_, height_);
  if (area.empty()) return;
  PixmanImage target = pixmanTarget();
  const auto channel = [color](int shift) { return static_cast<uint16_t>(((color >> shift) & 0xff) * 257); };
  const pixman_color_t c{channel(16), channel(8), channel(0), channel(24)};
  const pixman_gradient_stop_t stops[] = {{pixman_int_to_fixed(0), c}, {pixman_int_to_fixed(1), c}};
  const pixman_point_fixed_t middle{pixman_double_to_fixed(center.x), pixman_double_to_fixed(center.y)};
  // Between the two circles the gradient runs from 0 to 1; inside and outside it does not paint.
  PixmanImage ring(pixman_image_create_radial_gradient(&middle, &middle,
                                                       pixman_double_to_fixed(std::max(0.0, radius - thickness)),
                                                       pixman_double_to_fixed(radius), stops, 2));
  if (!target || !ring) return;
  pixman_image_composite32(PIXMAN_OP_OVER, ring.get(), nullptr, target.get(), area.x0, area.y0, 0, 0, area.x0,
                           area.y0, area.x1 - area.x0, area.y1 - area.y0);
}

Image::Ptr Bitmap::intoImage() && {
  const uint8_t* data = pixels_.get();
  return Image::wrap(width_, height_, bytesPerRow_, data, std::move(pixels_));
}

}  // namespace vumo::capture
