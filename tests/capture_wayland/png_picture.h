#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vumo::test {

// A PNG file's pixels, 0xAARRGGBB row by row; none when it cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  // How many pixels are exactly 0xff000000 | rgb.
  long count(uint32_t rgb) const;
};

Picture readPicture(const std::string& path);

// The name vumo-capture gives the frame numbered `frame` (from 1) in `folder`.
std::string framePath(const std::string& folder, int frame);

}  // namespace vumo::test
