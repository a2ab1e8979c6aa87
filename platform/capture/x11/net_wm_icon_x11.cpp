#include "capture/x11/net_wm_icon_x11.h"

namespace vumo::capture::x11 {
namespace {
constexpr uint32_t kMaxSide = 1024;
}

Image::Ptr largestNetWmIcon(const std::vector<uint32_t>& value) {
  size_t best = 0, bestArea = 0;
  for (size_t at = 0; at + 2 <= value.size();) {
    const uint32_t w = value[at], h = value[at + 1];
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) break;
    const size_t area = static_cast<size_t>(w) * h;
    if (area > value.size() - at - 2) break;
    if (area > bestArea) {
      best = at;
      bestArea = area;
    }
    at += 2 + area;
  }
  if (bestArea == 0) return nullptr;
  const int w = static_cast<int>(value[best]), h = static_cast<int>(value[best + 1]);
  std::vector<uint32_t> pixels(bestArea);
  for (size_t i = 0; i < bestArea; ++i) {
    const uint32_t argb = value[best + 2 + i];
    const uint32_t a = argb >> 24;
    const auto channel = [&](int shift) { return ((((argb >> shift) & 0xff) * a + 127) / 255) << shift; };
    pixels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
  }
  return Image::copyOf(w, h, reinterpret_cast<const uint8_t*>(pixels.data()), w * 4);
}

}  // namespace vumo::capture::x11
