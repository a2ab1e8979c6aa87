#include "capture/xdg/png_file.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vumo::capture {
namespace {
constexpr png_uint_32 kMaxSide = 4096;

// Safe at any point: it frees whatever libpng still holds.
struct PngImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};
}  // namespace

Image::Ptr readPngFile(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, PngImageFree> guard(&png);
  if (!png_image_begin_read_from_file(&png, path.c_str())) return nullptr;
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) return nullptr;
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return nullptr;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 127) / 255);
  }
  return Image::copyOf(static_cast<int>(png.width), static_cast<int>(png.height), pixels.data(),
                       static_cast<int>(png.width) * 4);
}

}  // namespace vumo::capture
