#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace vumo::capture {

// Points and sizes in doubles, like the platform geometry the capture code was written against.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

  bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The common part of two rectangles; nullopt when they do not overlap (the "null rectangle").
inline std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.x(), b.x());
  const double y0 = std::max(a.y(), b.y());
  const double x1 = std::min(a.maxX(), b.maxX());
  const double y1 = std::min(a.maxY(), b.maxY());
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The smallest rectangle on whole units that contains r.
inline Rect integral(const Rect& r) {
  const double x0 = std::floor(r.x());
  const double y0 = std::floor(r.y());
  return Rect(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}

}  // namespace vumo::capture
