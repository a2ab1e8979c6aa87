// 1920 x 1080 grabs on the private Xvfb: what the library does for a display picture and for a screen
// area, and the server's share alone.
#include <benchmark/benchmark.h>

#include "capture/display_service.h"
#include "capture/window_image_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/x11_platform.h"
#include "private_xvfb.h"

using namespace vumo::capture;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::shared_ptr<Platform> xvfbPlatform() {
  auto session = vumo::bench::privateXvfb();
  return session ? x11::createX11Platform(session->display().c_str()) : nullptr;
}

// One grab an iteration; a failed or short grab ends the benchmark with an error.
template <typename Grab>
void grabEachIteration(benchmark::State& state, Grab grab) {
  for (auto _ : state) {
    Image::Ptr image = grab();
    if (!image || image->width() != kWidth || image->height() != kHeight) {
      state.SkipWithError("grab failed");
      break;
    }
    benchmark::DoNotOptimize(image);
  }
}

// A display picture as a screen frame starts: the display looked up, its pixels read.
void DisplayGrabOnXvfb(benchmark::State& state) {
  auto platform = xvfbPlatform();
  const auto main = platform ? mainDisplay(platform->displays().displays()) : std::nullopt;
  if (!main) {
    state.SkipWithError("no display on Xvfb");
    return;
  }
  grabEachIteration(state, [&] { return platform->displays().displayImage(main->id); });
}
BENCHMARK(DisplayGrabOnXvfb)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pixels asked for as a screen area (global coordinates).
void AreaGrabOnXvfb(benchmark::State& state) {
  auto platform = xvfbPlatform();
  if (!platform) {
    state.SkipWithError("no Xvfb");
    return;
  }
  grabEachIteration(state, [&] { return platform->windowImages().screenAreaImage(Rect(0, 0, kWidth, kHeight)); });
}
BENCHMARK(AreaGrabOnXvfb)->Unit(benchmark::kMillisecond)->UseRealTime();

// The server's share alone: an SHM read of a 32-bit pixmap of the same size, with nothing asked before it.
void ServerCopyOnXvfb(benchmark::State& state) {
  auto session = vumo::bench::privateXvfb();
  auto connection = session ? x11::X11Connection::open(session->display().c_str()) : nullptr;
  if (!connection) {
    state.SkipWithError("no Xvfb");
    return;
  }
  x11::ImageGrabber grabber(connection);
  xcb_connection_t* c = connection->get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 32, pixmap, connection->root(), kWidth, kHeight);
  grabEachIteration(state, [&] { return grabber.grab(pixmap, 0, 0, kWidth, kHeight, 32); });
  xcb_free_pixmap(c, pixmap);
}
BENCHMARK(ServerCopyOnXvfb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
