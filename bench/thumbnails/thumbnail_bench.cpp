// The window picker's listing on Xvfb (1920 x 1080, openbox) with 20 windows: find_windows with pictures
// and icons against the sum of its parts measured alone (the plain list without pictures, one snapshot
// and one scale per window and screen), and the thumbnail scale against raw pixman with the same filter.
//
//   thumbnail_bench [--benchmark_repetitions=N ...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "capture/image/image_ops.h"
#include "capture/image/pixman_ref.h"
#include "capture/platform.h"
#include "screencapture/window/thumbnail_maker.h"
#include "screencapture/window/thumbnail_records.h"
#include "screencapture/window/thumbnail_sizes.h"
#include "sum_reporter.h"
#include "vumo_screencapture.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_session.h"

using namespace vumo::capture;
using vumo::window::ThumbnailMaker;

namespace {

constexpr int kWindows = 20;
const Size kBound{400, 400};  // the library's default picture bound

struct Desk {
  std::shared_ptr<vumo::test::XSession> session;
  std::vector<std::unique_ptr<vumo::test::TestClient>> clients;
  std::vector<std::pair<uint32_t, bool>> listed;  // id, is screen
  std::vector<Image::Ptr> snapshots;
};

int listedWithPictures() {
  int32_t count = 0;
  vumo_windowthumbnail_window_item* list = vumo_windowthumbnail_find_windows(&count);
  int pictures = 0;
  for (int32_t i = 0; list && i < count; ++i) pictures += list[i].image != nullptr;
  vumo_windowthumbnail_free_windows(list, count);
  return pictures;
}

// 20 painted, managed windows with 128-pixel icons, listed by the library with their pictures.
Desk* desk() {
  static Desk* const desk = [] {
    auto* d = new Desk;
    d->session = vumo::test::sharedXSession();
    for (int i = 0; i < kWindows; ++i) {
      vumo::test::TestClientOptions options;
      options.title = "Bench window " + std::to_string(i);
      options.rgb = 0x102030u * (i + 1);
      options.x = 40 + (i % 5) * 360;
      options.y = 40 + (i / 5) * 250;
      options.width = 480;
      options.height = 320;
      options.iconSize = 128;
      d->clients.push_back(vumo::test::TestClient::launch(*d->session, options));
    }
    vumo_screencapture_init();
    vumo_windowthumbnail_find_windows_async(false);
    vumo::test::waitUntil([] { return listedWithPictures() >= kWindows + 1; });
    int32_t count = 0;
    vumo_windowthumbnail_window_item* list = vumo_windowthumbnail_find_windows(&count);
    for (int32_t i = 0; list && i < count; ++i) d->listed.emplace_back(list[i].window_id, list[i].is_screen != 0);
    vumo_windowthumbnail_free_windows(list, count);
    return d;
  }();
  return desk;
}

Image::Ptr snapshot(uint32_t id, bool screen) {
  Platform& platform = *Platform::current();
  return screen ? platform.displays().displayImage(id) : platform.windowImages().windowImage(id);
}

void ListWithPictures(benchmark::State& state) {
  desk();
  vumo_windowthumbnail_find_windows_async(false);
  for (auto _ : state) benchmark::DoNotOptimize(listedWithPictures());
  state.counters["records"] = static_cast<double>(desk()->listed.size());
}
BENCHMARK(ListWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainList(benchmark::State& state) {
  desk();
  vumo_windowthumbnail_find_windows_async(true);
  for (auto _ : state) benchmark::DoNotOptimize(listedWithPictures());
  vumo_windowthumbnail_find_windows_async(false);
}
BENCHMARK(PlainList)->Unit(benchmark::kMillisecond)->UseRealTime();

// One snapshot of every listed window and screen.
void Snapshots(benchmark::State& state) {
  Desk* d = desk();
  for (auto _ : state) {
    for (const auto& [id, screen] : d->listed) benchmark::DoNotOptimize(snapshot(id, screen));
  }
}
BENCHMARK(Snapshots)->Unit(benchmark::kMillisecond)->UseRealTime();

// One scale into the bound and one record copy per listed window and screen.
void ScalesAndRecords(benchmark::State& state) {
  Desk* d = desk();
  std::vector<Image::Ptr> pictures;
  for (const auto& [id, screen] : d->listed) pictures.push_back(snapshot(id, screen));
  for (auto _ : state) {
    for (const Image::Ptr& picture : pictures) {
      if (!picture) continue;
      const Size target = vumo::window::pictureTargetSize(
          kBound, Size{double(picture->width()), double(picture->height())});
      const auto scaled = ThumbnailMaker::imageByScalingProportionallyToSize(target, picture);
      vumo::window::deleteThumbnailBitmap(vumo::window::newThumbnailBitmap(*scaled));
    }
  }
}
BENCHMARK(ScalesAndRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// A detailed 1920 x 1080 frame, so that no path can take a shortcut for flat colour.
const Image::Ptr& frame() {
  static const Image::Ptr f = [] {
    constexpr int w = 1920, h = 1080;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = 0xff000000u | uint32_t(x * 7 ^ y * 13) * 2654435761u >> 8;
    }
    return Image::copyOf(w, h, reinterpret_cast<const uint8_t*>(pixels.data()), w * 4);
  }();
  return f;
}

void ThumbnailScale(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ThumbnailMaker::imageByScalingProportionallyToSize({400, 225}, frame()));
}
BENCHMARK(ThumbnailScale)->Unit(benchmark::kMillisecond);

// The same scale straight through pixman, with the same separable box/linear filter, into a buffer made once.
void RawPixmanScale(benchmark::State& state) {
  constexpr int w = 400, h = 225;
  std::vector<uint32_t> out(size_t(w) * h);
  PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, out.data(), w * 4));
  PixmanImage src(pixman_image_create_bits(PIXMAN_a8r8g8b8, 1920, 1080,
                                           reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(frame()->data())),
                                           1920 * 4));
  const double sx = 1920.0 / w, sy = 1080.0 / h;
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src.get(), &t);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, 4, 4);
  pixman_image_set_filter(src.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(RawPixmanScale)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vumo::bench::SumReporter reporter({
      {"ListWithPictures", {"PlainList", "Snapshots", "ScalesAndRecords"}},
      {"ThumbnailScale", {"RawPixmanScale"}},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vumo_screencapture_uninit();
  benchmark::Shutdown();
  return 0;
}
