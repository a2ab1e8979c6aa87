#include "capture/x11/net_wm_icon_x11.h"

#include <limits>

namespace vumo::capture::x11 {
namespace {

constexpr uint32_t kMaxSide = 1024;

struct Entry {
  size_t at = 0;
  uint32_t width = 0, height = 0;
  size_t area() const { return static_cast<size_t>(width) * height; }
};

// The whole entries, in the value's order.
std::vector<Entry> entriesOf(const std::vector<uint32_t>& value) {
  std::vector<Entry> entries;
  for (size_t at = 0; at + 2 <= value.size();) {
    const Entry entry{at, value[at], value[at + 1]};
    if (entry.width == 0 || entry.height == 0 || entry.width > kMaxSide || entry.height > kMaxSide) break;
    if (entry.area() > value.size() - at - 2) break;
    entries.push_back(entry);
    at += 2 + entry.area();
  }
  return entries;
}

bool covers(const Entry& entry, const Size& bound) { return entry.width >= bound.width && entry.height >= bound.height; }

Image::Ptr premultiplied(const std::vector<uint32_t>& value, const Entry& entry) {
  std::vector<uint32_t> pixels(entry.area());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t argb = value[entry.at + 2 + i];
    const uint32_t a = argb >> 24;
    const auto channel = [&](int shift) { return ((((argb >> shift) & 0xff) * a + 127) / 255) << shift; };
    pixels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
  }
  const int width = static_cast<int>(entry.width);
  return Image::copyOf(width, static_cast<int>(entry.height), reinterpret_cast<const uint8_t*>(pixels.data()),
                       width * 4);
}

}  // namespace

Image::Ptr nearestNetWmIcon(const std::vector<uint32_t>& value, const Size& bound) {
  const std::vector<Entry> entries = entriesOf(value);
  const Entry* best = nullptr;
  for (const Entry& entry : entries) {
    if (!best) {
      best = &entry;
      continue;
    }
    const bool entryCovers = covers(entry, bound), bestCovers = covers(*best, bound);
    // A covering entry beats one that does not; among covering ones the smaller, else the larger wins.
    if (entryCovers != bestCovers ? entryCovers
                                  : (entryCovers ? entry.area() < best->area() : entry.area() > best->area())) {
      best = &entry;
    }
  }
  return best ? premultiplied(value, *best) : nullptr;
}

Image::Ptr largestNetWmIcon(const std::vector<uint32_t>& value) {
  const double unbounded = std::numeric_limits<double>::infinity();
  return nearestNetWmIcon(value, Size{unbounded, unbounded});
}

}  // namespace vumo::capture::x11
