#include "capture/image/separable_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vumo::capture {
namespace {

// Weights in 14-bit fixed point. A vertical sum keeps 8 bits below the byte in 16 bits, and a horizontal
// sum of those then fits 32 bits.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr int kMiddleShift = kWeightBits - 8;
constexpr int kOutShift = kWeightBits + 8;

// The source pixels and weights of each output pixel along one axis.
class AxisTaps {
 public:
  // Output pixels outFirst..outEnd-1 of an axis where the source's `sourceSize` pixels cover `length`
  // output pixels from `origin`.
  void build(int outFirst, int outEnd, double origin, double length, int sourceSize) {
    first_.clear();
    start_.assign(1, 0);
    weights_.clear();
    const double scale = sourceSize / length;
    for (int i = outFirst; i < outEnd; ++i) {
      const size_t begin = weights_.size();
      if (scale > 1) {
        addBox((i - origin) * scale, (i + 1 - origin) * scale, sourceSize);
      } else {
        addLinear((i + 0.5 - origin) * scale - 0.5, sourceSize);
      }
      normalize(begin);
      start_.push_back(static_cast<int>(weights_.size()));
    }
  }

  int first(int i) const { return first_[i]; }
  int count(int i) const { return start_[i + 1] - start_[i]; }
  const uint16_t* weights(int i) const { return weights_.data() + start_[i]; }
  // One past the last source pixel any output pixel reads.
  int end() const { return first_.back() + count(static_cast<int>(first_.size()) - 1); }

 private:
  // The share of each source pixel in [a, b), clipped to the source; the nearest edge pixel when nothing of it
  // lies on the source.
  void addBox(double a, double b, int size) {
    const double lo = std::clamp(a, 0.0, double(size)), hi = std::clamp(b, 0.0, double(size));
    if (!(hi - lo > 1e-9)) {
      single(std::clamp(static_cast<int>(std::floor(a)), 0, size - 1));
      return;
    }
    const int j0 = static_cast<int>(std::floor(lo));
    const int j1 = std::min(size, static_cast<int>(std::ceil(hi)));
    first_.push_back(j0);
    for (int j = j0; j < j1; ++j) {
      raw_.push_back((std::min(double(j + 1), hi) - std::max(double(j), lo)) / (hi - lo));
    }
  }

  void addLinear(double centre, int size) {
    const int j = static_cast<int>(std::floor(centre));
    if (j < 0 || j >= size - 1) {
      single(std::clamp(j < 0 ? 0 : j, 0, size - 1));
      return;
    }
    const double f = centre - j;
    first_.push_back(j);
    raw_.push_back(1 - f);
    raw_.push_back(f);
  }

  void single(int j) {
    first_.push_back(j);
    raw_.push_back(1);
  }

  // The pixel's weights in fixed point, summing to one exactly: the rounding rest goes to the heaviest.
  void normalize(size_t begin) {
    int sum = 0;
    size_t heaviest = begin;
    for (size_t t = 0; t < raw_.size(); ++t) {
      const int w = static_cast<int>(std::lround(raw_[t] * kOne));
      weights_.push_back(static_cast<uint16_t>(w));
      sum += w;
      if (weights_[begin + t] > weights_[heaviest]) heaviest = begin + t;
    }
    weights_[heaviest] = static_cast<uint16_t>(weights_[heaviest] + kOne - sum);
    raw_.clear();
  }

  std::vector<int> first_;
  std::vector<int> start_;
  std::vector<uint16_t> weights_;
  std::vector<double> raw_;
};

// What one thread keeps between calls.
struct Scratch {
  AxisTaps columns, rows;
  std::vector<uint32_t> sums;
  std::vector<uint16_t> middle;
};

// The weighted sum of the source rows of one output row, for the bytes of the columns it reads.
void sumRows(const Image& source, const AxisTaps& rows, int y, int byteOffset, int bytes, Scratch& s) {
  uint32_t* sums = s.sums.data();
  const uint16_t* w = rows.weights(y);
  const int first = rows.first(y), count = rows.count(y);
  for (int t = 0; t < count; ++t) {
    const uint8_t* in = source.storedRow(first + t) + byteOffset;
    const uint32_t weight = w[t];
    if (t == 0) {
      for (int k = 0; k < bytes; ++k) sums[k] = weight * in[k];
    } else {
      for (int k = 0; k < bytes; ++k) sums[k] += weight * in[k];
    }
  }
  uint16_t* middle = s.middle.data();
  for (int k = 0; k < bytes; ++k) middle[k] = static_cast<uint16_t>((sums[k] + (1u << (kMiddleShift - 1))) >> kMiddleShift);
}

template <OutputPixels kLayout>
void writeRow(const AxisTaps& columns, const uint16_t* middle, int firstColumn, uint8_t alphaBits, int x0, int x1,
              uint8_t* out) {
  constexpr int kBytes = kLayout == OutputPixels::Bgra ? 4 : 3;
  constexpr uint32_t kRound = 1u << (kOutShift - 1);
  for (int x = x0; x < x1; ++x, out += kBytes) {
    const int i = x - x0;
    const uint16_t* in = middle + (columns.first(i) - firstColumn) * 4;
    const uint16_t* w = columns.weights(i);
    uint32_t sum[4] = {kRound, kRound, kRound, kRound};  // blue, green, red, alpha
    for (int t = 0, n = columns.count(i); t < n; ++t, in += 4) {
      for (int c = 0; c < 4; ++c) sum[c] += w[t] * uint32_t(in[c]);
    }
    if constexpr (kLayout == OutputPixels::Bgra) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] >> kOutShift);
      out[3] = static_cast<uint8_t>((sum[3] >> kOutShift) | alphaBits);
    } else {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[2 - c] >> kOutShift);
    }
  }
}

}  // namespace

void scaleSeparable(const Image& source, const Rect& destination, const ScaleTarget& target) {
  if (target.x1 <= target.x0 || target.y1 <= target.y0 || destination.isEmpty()) return;
  thread_local Scratch s;
  s.columns.build(target.x0, target.x1, destination.x(), destination.width(), source.width());
  s.rows.build(target.y0, target.y1, destination.y(), destination.height(), source.height());
  const int firstColumn = s.columns.first(0);
  const int bytes = (s.columns.end() - firstColumn) * 4;
  if (s.sums.size() < size_t(bytes)) {
    s.sums.resize(bytes);
    s.middle.resize(bytes);
  }
  const uint8_t alphaBits = source.alphaByte() == Image::AlphaByte::Padding ? 0xff : 0x00;
  for (int y = target.y0; y < target.y1; ++y) {
    sumRows(source, s.rows, y - target.y0, firstColumn * 4, bytes, s);
    uint8_t* row = target.pixels + static_cast<size_t>(y) * target.bytesPerRow;
    if (target.layout == OutputPixels::Bgra) {
      writeRow<OutputPixels::Bgra>(s.columns, s.middle.data(), firstColumn, alphaBits, target.x0, target.x1,
                                   row + target.x0 * 4);
    } else {
      writeRow<OutputPixels::Rgb>(s.columns, s.middle.data(), firstColumn, alphaBits, target.x0, target.x1,
                                  row + target.x0 * 3);
      std::memset(row + target.x1 * 3, 0, target.bytesPerRow - target.x1 * 3);
    }
  }
}

}  // namespace vumo::capture
