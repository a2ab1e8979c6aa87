#include "capture/image/image.h"

#include <cstdlib>
#include <cstring>

namespace vumo::capture {
namespace {
constexpr int kMaxDimension = 1 << 15;
}

bool Image::validGeometry(int width, int height, int bytesPerRow) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
         bytesPerRow >= width * 4 && bytesPerRow % 4 == 0 && bytesPerRow <= kMaxDimension * 4;
}

Image::Image(int width, int height, int bytesPerRow, const uint8_t* pixels, std::shared_ptr<const void> owner)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), pixels_(pixels), owner_(std::move(owner)) {}

Image::Ptr Image::wrap(int width, int height, int bytesPerRow, const uint8_t* pixels,
                       std::shared_ptr<const void> owner) {
  if (pixels == nullptr || !validGeometry(width, height, bytesPerRow)) return nullptr;
  return Ptr(new Image(width, height, bytesPerRow, pixels, std::move(owner)));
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

uint32_t Image::pixel(int x, int y) const {
  uint32_t value;
  std::memcpy(&value, row(y) + static_cast<size_t>(x) * 4, sizeof value);
  return value;
}

}  // namespace vumo::capture
