#pragma once

#include <string>

#include "capture/image/image.h"

namespace vumo::capture {

// Decodes a PNG file into a premultiplied image; nullptr when the file is missing, broken, or larger than
// an icon could sensibly be (4096 pixels a side).
Image::Ptr readPngFile(const std::string& path);

}  // namespace vumo::capture
