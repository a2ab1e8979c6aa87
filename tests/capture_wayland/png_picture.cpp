#include "png_picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace vumo::test {

long Picture::count(uint32_t rgb) const {
  return long(std::count(pixels.begin(), pixels.end(), 0xff000000u | rgb));
}

Picture readPicture(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&png, path.c_str())) {
    png.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: a little-endian 0xAARRGGBB
    picture.pixels.resize(size_t(png.width) * png.height);
    if (png_image_finish_read(&png, nullptr, picture.pixels.data(), 0, nullptr)) {
      picture.width = int(png.width);
      picture.height = int(png.height);
    } else {
      picture.pixels.clear();
    }
  }
  png_image_free(&png);
  return picture;
}

std::string framePath(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
  return folder + name;
}

}  // namespace vumo::test
