// Scaling a 1920 x 1080 frame to 1280 x 720 (bilinear) with our image code, with raw pixman and with
// libswscale; drawing a 32 x 32 cursor into a frame; and, on a private Xvfb, 1920 x 1080 grabs
// (xvfb_grab_bench.cpp) and the screen input pipeline (screen_pipeline_bench.cpp). Prints Google
// Benchmark's table, then the ratios that matter. High-quality downscales: high_quality_scale_bench.cpp.
//
//   capture_platform_bench [--benchmark_repetitions=N ...]

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/image/bitmap.h"
#include "capture/image/image_ops.h"
#include "capture/image/pixman_ref.h"
#include "high_quality_scale_bench.h"
#include "ratio_reporter.h"

using namespace vumo::capture;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kOutWidth = 1280, kOutHeight = 720;

// A frame with detail in it, so that no path can take a shortcut for flat colour.
Image::Ptr testFrame() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = 0xff000000u | uint32_t(x * 7 ^ y * 13) * 2654435761u >> 8;
  }
  return Image::copyOf(kWidth, kHeight, reinterpret_cast<const uint8_t*>(pixels.data()), kWidth * 4);
}

const Image::Ptr& frame() {
  static const Image::Ptr f = testFrame();
  return f;
}

void OurBilinearScale(benchmark::State& state) {
  for (auto _ : state) {
    auto out = scaleImage(*frame(), kOutWidth, kOutHeight, ScaleMode::Fit, ScaleFilter::Bilinear);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(OurBilinearScale)->Unit(benchmark::kMillisecond);

// The same scale straight through pixman into a buffer made once: the floor for our code.
void RawPixmanBilinearScale(benchmark::State& state) {
  std::vector<uint32_t> out(size_t(kOutWidth) * kOutHeight);
  PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, kOutWidth, kOutHeight, out.data(), kOutWidth * 4));
  PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                           reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(frame()->data())),
                                           kWidth * 4));
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kWidth) / kOutWidth),
                              pixman_double_to_fixed(double(kHeight) / kOutHeight));
  pixman_image_set_transform(src.get(), &t);
  pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, kOutWidth, kOutHeight);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(RawPixmanBilinearScale)->Unit(benchmark::kMillisecond);

void SwscaleBilinearScale(benchmark::State& state) {
  SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kOutWidth, kOutHeight, AV_PIX_FMT_BGRA,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (context == nullptr) {
    state.SkipWithError("no swscale context");
    return;
  }
  std::vector<uint8_t> out(size_t(kOutWidth) * kOutHeight * 4);
  const uint8_t* source[] = {frame()->data()};
  const int sourceStride[] = {frame()->bytesPerRow()};
  uint8_t* target[] = {out.data()};
  const int targetStride[] = {kOutWidth * 4};
  for (auto _ : state) {
    sws_scale(context, source, sourceStride, 0, kHeight, target, targetStride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(context);
}
BENCHMARK(SwscaleBilinearScale)->Unit(benchmark::kMillisecond);

// What the window path does per frame with the cursor shown: the frame over black, a cursor on top.
void CursorOverFrame(benchmark::State& state) {
  std::vector<uint32_t> cursorPixels(32 * 32, 0x80404040u);
  auto cursor = Image::copyOf(32, 32, reinterpret_cast<const uint8_t*>(cursorPixels.data()), 32 * 4);
  for (auto _ : state) {
    auto bitmap = Bitmap::overBlack(*frame());
    bitmap->draw(*cursor, Rect(900, 500, 32, 32), ScaleFilter::Bilinear, BlendMode::Over);
    auto out = std::move(*bitmap).intoImage();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(CursorOverFrame)->Unit(benchmark::kMillisecond);

// What a screen frame without anything drawn on it costs when its picture came with padding alpha: the one
// copy that makes the alpha byte opaque.
void OpaqueCopyOfPaddedFrame(benchmark::State& state) {
  const auto padded = Image::wrap(kWidth, kHeight, frame()->bytesPerRow(), frame()->storedData(), frame(),
                                  Image::AlphaByte::Padding);
  for (auto _ : state) {
    auto out = Bitmap::copyOf(*padded);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(OpaqueCopyOfPaddedFrame)->Unit(benchmark::kMillisecond);

// The frame copied once, the yardstick for any full-frame pass.
void FrameCopy(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    std::memcpy(out.data(), frame()->data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vumo::bench::printHighQualityScaleQuality();
  auto ratios = vumo::bench::highQualityScaleRatios();
  ratios.insert(ratios.end(), {{"OurBilinearScale", "SwscaleBilinearScale"},
                               {"OurBilinearScale", "RawPixmanBilinearScale"},
                               {"CursorOverFrame", "FrameCopy"},
                               {"OpaqueCopyOfPaddedFrame", "FrameCopy"},
                               {"DisplayGrabOnXvfb", "ServerCopyOnXvfb"},
                               {"AreaGrabOnXvfb", "ServerCopyOnXvfb"}});
  vumo::bench::RatioReporter reporter(ratios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
