#include "capture/image/pixman_ref.h"

namespace vumo::capture {

PixmanImage pixmanSource(const Image& image) {
  const pixman_format_code_t format =
      image.alphaByte() == Image::AlphaByte::Padding ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
  return PixmanImage(pixman_image_create_bits(format, image.width(), image.height(),
                                              reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(image.storedData())),
                                              image.bytesPerRow()));
}

}  // namespace vumo::capture
