#include "capture/image/image.h"

#include <cstdlib>
#include <cstring>

#include "capture/image/bitmap.h"

namespace vumo::capture {
namespace {
constexpr int kMaxDimension = 1 << 15;
}

bool Image::validGeometry(int width, int height, int bytesPerRow) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
         bytesPerRow >= width * 4 && bytesPerRow % 4 == 0 && bytesPerRow <= kMaxDimension * 4;
}

Image::Image(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner,
             AlphaByte alpha)
    : width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      pixels_(pixels),
      owner_(std::move(owner)),
      alpha_(alpha) {}

Image::Ptr Image::wrap(int width, int height, int bytesPerRow, const uint8_t* pixels,
                       std::shared_ptr<const void> owner, AlphaByte alpha) {
  if (pixels == nullptr || !validGeometry(width, height, bytesPerRow)) return nullptr;
  return Ptr(new Image(width, height, bytesPerRow, pixels, std::move(owner), alpha));
}

Image::Ptr Image::copyOf(int width, int height, const uint8_t* pixels, int bytesPerRow) {
  if (pixels == nullptr || !validGeometry(width, height, bytesPerRow)) return nullptr;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::shared_ptr<uint8_t> copy(static_cast<uint8_t*>(std::malloc(rowBytes * height)), std::free);
  if (!copy) return nullptr;
  for (int y = 0; y < height; ++y) {
    std::memcpy(copy.get() + rowBytes * y, pixels + static_cast<size_t>(bytesPerRow) * y, rowBytes);
  }
  const uint8_t* data = copy.get();
  return wrap(width, height, static_cast<int>(rowBytes), data, std::move(copy));
}

const uint8_t* Image::data() const {
  if (alpha_ == AlphaByte::Premultiplied) return pixels_;
  // Whoever reads the bytes themselves gets them opaque; the copy lives as long as this image.
  std::call_once(opaqueOnce_, [this] {
    if (auto copy = Bitmap::copyOf(*this, bytesPerRow_)) opaque_ = std::move(*copy).intoImage();
  });
  return opaque_ ? opaque_->storedData() : nullptr;
}

uint32_t Image::pixel(int x, int y) const {
  uint32_t value;
  std::memcpy(&value, storedRow(y) + static_cast<size_t>(x) * 4, sizeof value);
  return alpha_ == AlphaByte::Padding ? value | 0xff000000u : value;
}

}  // namespace vumo::capture
