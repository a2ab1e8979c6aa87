#pragma once

#include <string>

#include "capture/image/image.h"

namespace vumo::capture {

// Renders an SVG file into a side x side premultiplied image, its proportions kept and centred; nullptr
// when the file is missing or is not an SVG document.
Image::Ptr readSvgFile(const std::string& path, int side);

}  // namespace vumo::capture
