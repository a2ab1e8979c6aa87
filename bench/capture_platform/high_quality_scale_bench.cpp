// High-quality downscales of a 1920 x 1080 picture to 1280 x 720 and 320 x 180: our image module's call and
// the session's cropAndResize (into 24-bit rows) against libswscale's area filter, and the quality of both as
// PSNR against a double-precision Lanczos-3 downscale of a photograph-like and a text-like picture.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

#include "VumoCaptureSession.h"
#include "capture/image/image_ops.h"
#include "capture/pixel_buffer/pixel_buffer.h"
#include "high_quality_scale_bench.h"

using namespace vumo::capture;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

uint32_t bgra(double r, double g, double b) {
  const auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
  return 0xff000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Smooth shading at several scales, soft-edged shapes, fine texture and a little noise.
std::vector<uint32_t> photoLike() {
  std::vector<uint32_t> p(size_t(kWidth) * kHeight);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double n = double(noise >> 24) / 255.0 * 12 - 6;
      const double dx = x - 700.0, dy = y - 500.0;
      const double disc = 1 / (1 + std::exp((std::sqrt(dx * dx + dy * dy) - 260) / 3));
      const double texture = 20 * std::sin(x * 0.9) * std::sin(y * 0.7 + x * 0.05);
      p[size_t(y) * kWidth + x] = bgra(90 + 80 * std::sin(x * 0.004) + 100 * disc + texture + n,
                                       110 + 60 * std::cos(y * 0.006 + x * 0.002) + n - 40 * disc,
                                       140 + 50 * std::sin((x + y) * 0.01) + texture * 0.5 + n);
    }
  }
  return p;
}

// Dark one-pixel strokes of glyph-sized cells on white, in lines, like a page of small text.
std::vector<uint32_t> textLike() {
  std::vector<uint32_t> p(size_t(kWidth) * kHeight, 0xffffffffu);
  uint32_t seed = 777;
  for (int line = 10; line + 12 < kHeight; line += 18) {
    for (int cell = 8; cell + 7 < kWidth; cell += 8) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 9 == 0) continue;  // a space between words
      for (int stroke = 0; stroke < 4; ++stroke) {
        seed = seed * 1103515245u + 12345u;
        const int at = int(seed >> 20) % 6;
        const bool vertical = (seed >> 8) & 1;
        for (int i = 0; i < (vertical ? 11 : 6); ++i) {
          const int x = cell + (vertical ? at : i), y = line + (vertical ? i : at * 2);
          p[size_t(y) * kWidth + x] = 0xff202020u;
        }
      }
    }
  }
  return p;
}

struct Picture {
  const char* name;
  std::vector<uint32_t> pixels;
  Image::Ptr image() const {
    return Image::wrap(kWidth, kHeight, kWidth * 4, reinterpret_cast<const uint8_t*>(pixels.data()), nullptr);
  }
};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = {{"photograph-like", photoLike()}, {"text-like", textLike()}};
  return all;
}

double lanczos3(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One axis of the reference: each output sample of `in` (n samples, stride apart) from the kernel stretched
// over the shrink factor, edges repeated.
void lanczosAxis(const double* in, int n, int stride, double* out, int m, int outStride) {
  const double scale = double(n) / m;
  for (int i = 0; i < m; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    double sum = 0, weights = 0;
    for (int j = int(std::floor(centre - 3 * scale)); j <= int(std::ceil(centre + 3 * scale)); ++j) {
      const double w = lanczos3((j - centre) / scale);
      sum += w * in[std::clamp(j, 0, n - 1) * stride];
      weights += w;
    }
    out[i * outStride] = sum / weights;
  }
}

// The reference downscale, one channel plane after another: outW x outH x 3 values, red, green, blue.
std::vector<double> reference(const Picture& picture, int outW, int outH) {
  std::vector<double> result(size_t(outW) * outH * 3);
  std::vector<double> plane(size_t(kWidth) * kHeight), rows(size_t(outW) * kHeight), done(size_t(outW) * outH);
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = (picture.pixels[i] >> shift) & 0xff;
    for (int y = 0; y < kHeight; ++y) lanczosAxis(&plane[size_t(y) * kWidth], kWidth, 1, &rows[size_t(y) * outW], outW, 1);
    for (int x = 0; x < outW; ++x) lanczosAxis(&rows[x], kHeight, outW, &done[x], outH, outW);
    for (size_t i = 0; i < done.size(); ++i) result[i * 3 + c] = std::clamp(done[i], 0.0, 255.0);
  }
  return result;
}

// PSNR of 24-bit rows (red, green, blue, rowBytes apart) against the reference.
double psnr(const std::vector<double>& ref, const uint8_t* rgb, size_t rowBytes, int outW, int outH) {
  double squares = 0;
  for (int y = 0; y < outH; ++y) {
    for (int i = 0; i < outW * 3; ++i) {
      const double d = rgb[y * rowBytes + i] - ref[(size_t(y) * outW) * 3 + i];
      squares += d * d;
    }
  }
  return 10 * std::log10(255.0 * 255.0 / (squares / (double(outW) * outH * 3)));
}

PixelBufferRef bufferOf(const Picture& picture) {
  PixelBufferRef buffer = createPixelBuffer(kWidth, kHeight, VUMO_PIXEL_FORMAT_32BGRA);
  vumo_pixel_buffer_lock(buffer.get(), 0);
  auto* rows = static_cast<uint8_t*>(vumo_pixel_buffer_get_base_address(buffer.get()));
  const size_t stride = vumo_pixel_buffer_get_bytes_per_row(buffer.get());
  for (int y = 0; y < kHeight; ++y) std::memcpy(rows + y * stride, &picture.pixels[size_t(y) * kWidth], kWidth * 4);
  vumo_pixel_buffer_unlock(buffer.get(), 0);
  return buffer;
}

std::vector<uint8_t> swscaleToRgb(const Picture& picture, int outW, int outH) {
  SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, outW, outH, AV_PIX_FMT_RGB24, SWS_AREA,
                                       nullptr, nullptr, nullptr);
  std::vector<uint8_t> out(size_t(outW) * 4 * outH);
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(picture.pixels.data())};
  const int sourceStride[] = {kWidth * 4};
  uint8_t* target[] = {out.data()};
  const int targetStride[] = {outW * 4};
  sws_scale(context, source, sourceStride, 0, kHeight, target, targetStride);
  sws_freeContext(context);
  return out;
}

std::vector<uint8_t> oursToRgb(const Picture& picture, int outW, int outH) {
  const PixelBufferRef source = bufferOf(picture);
  const PixelBufferRef scaled = PixelBufferRef::adopt(VumoCaptureSession::cropAndResize(source.get(), {double(outW), double(outH)}));
  const PixelBufferReadLock lock(scaled.get());
  return std::vector<uint8_t>(lock.data(), lock.data() + size_t(outW) * 4 * outH);
}

void CropAndResize(benchmark::State& state, int outW, int outH) {
  const PixelBufferRef source = bufferOf(pictures()[0]);
  for (auto _ : state) {
    const PixelBufferRef scaled =
        PixelBufferRef::adopt(VumoCaptureSession::cropAndResize(source.get(), {double(outW), double(outH)}));
    benchmark::DoNotOptimize(scaled.get());
  }
}
BENCHMARK_CAPTURE(CropAndResize, To1280x720, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CropAndResize, To320x180, 320, 180)->Unit(benchmark::kMillisecond);

void OurHighQualityScale(benchmark::State& state, int outW, int outH) {
  const Image::Ptr source = pictures()[0].image();
  for (auto _ : state) {
    auto out = scaleImage(*source, outW, outH, ScaleMode::Stretch, ScaleFilter::HighQuality);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(OurHighQualityScale, To1280x720, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurHighQualityScale, To320x180, 320, 180)->Unit(benchmark::kMillisecond);

// libswscale's area filter into a buffer made once, as BGRA (like our image call) or 24-bit rows (like
// cropAndResize).
void SwscaleArea(benchmark::State& state, int outW, int outH, AVPixelFormat format) {
  SwsContext* context =
      sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, outW, outH, format, SWS_AREA, nullptr, nullptr, nullptr);
  if (context == nullptr) {
    state.SkipWithError("no swscale context");
    return;
  }
  std::vector<uint8_t> out(size_t(outW) * outH * 4);
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pictures()[0].pixels.data())};
  const int sourceStride[] = {kWidth * 4};
  uint8_t* target[] = {out.data()};
  const int targetStride[] = {outW * 4};
  for (auto _ : state) {
    sws_scale(context, source, sourceStride, 0, kHeight, target, targetStride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(context);
}
BENCHMARK_CAPTURE(SwscaleArea, BgraTo1280x720, 1280, 720, AV_PIX_FMT_BGRA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwscaleArea, BgraTo320x180, 320, 180, AV_PIX_FMT_BGRA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwscaleArea, RgbTo1280x720, 1280, 720, AV_PIX_FMT_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwscaleArea, RgbTo320x180, 320, 180, AV_PIX_FMT_RGB24)->Unit(benchmark::kMillisecond);

}  // namespace

namespace vumo::bench {

void printHighQualityScaleQuality() {
  std::printf("High-quality downscale PSNR against a Lanczos-3 reference (dB, higher is better):\n");
  for (const Picture& picture : pictures()) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{320, 180}}) {
      const std::vector<double> ref = reference(picture, w, h);
      std::printf("  %-16s %4dx%-4d  cropAndResize %6.2f   libswscale area %6.2f\n", picture.name, w, h,
                  psnr(ref, oursToRgb(picture, w, h).data(), size_t(w) * 4, w, h),
                  psnr(ref, swscaleToRgb(picture, w, h).data(), size_t(w) * 4, w, h));
    }
  }
  std::printf("\n");
}

std::vector<std::pair<std::string, std::string>> highQualityScaleRatios() {
  return {{"CropAndResize/To1280x720", "SwscaleArea/RgbTo1280x720"},
          {"CropAndResize/To320x180", "SwscaleArea/RgbTo320x180"},
          {"OurHighQualityScale/To1280x720", "SwscaleArea/BgraTo1280x720"},
          {"OurHighQualityScale/To320x180", "SwscaleArea/BgraTo320x180"}};
}

}  // namespace vumo::bench
