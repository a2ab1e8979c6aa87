#pragma once

#include <cstdint>
#include <vector>

#include "capture/image/image.h"

namespace vumo::capture::x11 {

// The largest icon of a _NET_WM_ICON value (width, height, then width * height non-premultiplied ARGB
// words, repeated), premultiplied. The value comes from another client: entries that claim more data
// than there is, or absurd sizes, end the parse. nullptr when no entry is whole.
Image::Ptr largestNetWmIcon(const std::vector<uint32_t>& value);

}  // namespace vumo::capture::x11
