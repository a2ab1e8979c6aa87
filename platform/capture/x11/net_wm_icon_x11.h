#pragma once

#include <cstdint>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/image.h"

namespace vumo::capture::x11 {

// One icon of a _NET_WM_ICON value (width, height, then width * height non-premultiplied ARGB words,
// repeated), premultiplied: the smallest that covers `bound` in both sides, else the largest, so that it
// is only ever scaled down from the nearest size. The value comes from another client: an entry that
// claims more data than there is, an empty or absurd size (over 1024 a side) ends the parse there.
// nullptr when no entry is whole.
Image::Ptr nearestNetWmIcon(const std::vector<uint32_t>& value, const Size& bound);
// The largest icon of the value.
Image::Ptr largestNetWmIcon(const std::vector<uint32_t>& value);

}  // namespace vumo::capture::x11
