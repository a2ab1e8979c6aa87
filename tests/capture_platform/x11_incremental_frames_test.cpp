// Screen frames read only what the server reports changed, so every delivered frame must still equal a
// whole read of the display, whatever the clients drew and wherever the pointer went.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "capture/dispatch/main_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pipeline/screen_frame.h"
#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using vumo::test::waitUntil;

namespace {

// Keeps the last frame, and how many frames came over the same pixels as the one before.
class LastFrame : public SampleBufferDelegate {
 public:
  void captureOutput(const SampleBuffer& sample) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const void* pixels = vumo_pixel_buffer_get_base_address(sample.pixelBuffer.get());
    repeats_ = pixels == lastPixels_ ? repeats_ + 1 : 0;
    lastPixels_ = pixels;
    last_ = sample.pixelBuffer;
    ++count_;
  }
  PixelBufferRef last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  int repeats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return repeats_;
  }

 private:
  mutable std::mutex mutex_;
  PixelBufferRef last_;
  const void* lastPixels_ = nullptr;
  size_t count_ = 0;
  int repeats_ = 0;
};

struct Capture {
  std::shared_ptr<ScreenCapturePipeline> session;
  std::shared_ptr<LastFrame> frames = std::make_shared<LastFrame>();
  Capture(const std::shared_ptr<Platform>& platform, uint32_t displayId, bool cursor) {
    session = ScreenCapturePipeline::create(platform);
    auto input = ScreenInput::create(platform, displayId);
    input->setMinFrameDuration(MediaTime{1, 120});
    input->setCapturesCursor(cursor);
    auto output = VideoDataOutput::create();
    output->setSampleBufferDelegate(frames, mainQueue());
    session->addInput(input);
    session->addOutput(output);
    session->startRunning();
  }
  ~Capture() {
    session->stopRunning();
    mainQueue()->waitForQueued();
  }
};

// How many pixels of the frame differ from a whole read of the display made now, leaving out `skip`
// (the cursor, which the read does not show).
size_t pixelsOffTheScreen(VumoPixelBuffer* frame, const Image& screen, const Rect& skip) {
  PixelBufferReadLock lock(frame);
  if (!lock.data() || vumo_pixel_buffer_get_width(frame) != size_t(screen.width()) ||
      vumo_pixel_buffer_get_height(frame) != size_t(screen.height())) {
    return size_t(-1);
  }
  const size_t stride = vumo_pixel_buffer_get_bytes_per_row(frame);
  size_t off = 0;
  for (int y = 0; y < screen.height(); ++y) {
    const uint8_t* row = lock.data() + y * stride;
    if (std::memcmp(row, screen.row(y), size_t(screen.width()) * 4) == 0) continue;
    for (int x = 0; x < screen.width(); ++x) {
      const bool skipped = x >= skip.x() && x < skip.maxX() && y >= skip.y() && y < skip.maxY();
      if (!skipped && std::memcmp(row + x * 4, screen.row(y) + x * 4, 4) != 0) ++off;
    }
  }
  return off;
}

struct Step {
  const char* what;
  std::function<void()> act;
};

class X11IncrementalFramesTest : public X11BackendTest {
 protected:
  // After each step, the frames must come to equal the screen; a change the frames missed stays missed.
  void expectFramesFollow(Capture& capture, const std::vector<Step>& steps, const std::function<Rect()>& cursorArea) {
    const auto main = mainDisplay(platform->displays().displays());
    ASSERT_TRUE(main);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      size_t off = 0;
      const size_t before = capture.frames->count();
      const bool follows = waitUntil([&] {
        if (capture.frames->count() < before + 2) return false;
        const Image::Ptr screen = platform->displays().displayImage(main->id);
        const PixelBufferRef frame = capture.frames->last();
        off = screen && frame ? pixelsOffTheScreen(frame.get(), *screen, cursorArea()) : size_t(-1);
        return off == 0;
      });
      EXPECT_TRUE(follows) << off << " pixels differ from the screen";
    }
  }
};

std::string moveTo(const Point& p) {
  return "xdotool mousemove " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
}

TEST_F(X11IncrementalFramesTest, FramesEqualTheScreenWhileClientsDrawMapMoveAndLeave) {
  test_x::run(session->display(), moveTo(Point{2, 2}));
  auto clock = launch(clientOptions("Clock", 0x203040, 40, 40, 120, 40));
  std::unique_ptr<vumo::test::TestClient> other;
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  Capture capture(platform, main->id, false);
  ASSERT_TRUE(waitUntil([&] { return capture.frames->count() > 0; }));
  const std::vector<Step> steps = {
      {"a small window redraws", [&] { clock->send("color 80f020"); }},
      {"it redraws again", [&] { clock->send("color 102030"); }},
      {"a window appears", [&] { other = launch(clientOptions("Other", 0xc04080, 300, 200, 500, 300)); }},
      {"it moves", [&] { other->send("move 600 350"); }},
      {"it redraws", [&] { other->send("color 40c0c0"); }},
      {"it goes", [&] { other.reset(); }},
      {"a window over most of the screen appears",
       [&] { other = launch(clientOptions("Most", 0x5060a0, 0, 300, 1920, 780)); }},
      {"it redraws", [&] { other->send("color a06050"); }},
      {"the small window redraws after most of the screen changed", [&] { clock->send("color f0e0d0"); }},
      {"the large window goes", [&] { other.reset(); }},
  };
  expectFramesFollow(capture, steps, [] { return Rect(); });
}

TEST_F(X11IncrementalFramesTest, ThePointerLeavesNoTraceWhereItWas) {
  auto window = launch(clientOptions("Under The Pointer", 0x30a050, 200, 150, 600, 400));
  const Rect bounds = listed(window->window())->bounds;
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  Point at = centre(bounds);
  test_x::run(session->display(), moveTo(at));
  Capture capture(platform, main->id, true);
  // The cursor's own pixels are left out of the comparison; where it was before must show the screen.
  const auto cursorArea = [&] {
    const auto cursor = platform->cursor().currentCursor();
    if (!cursor) return Rect();
    return Rect(at.x - cursor->hotSpot.x - 1, at.y - cursor->hotSpot.y - 1, cursor->size.width + 2,
                cursor->size.height + 2);
  };
  const auto moveBy = [&](double dx, double dy) {
    return [&, dx, dy] {
      at = Point{at.x + dx, at.y + dy};
      test_x::run(session->display(), moveTo(at));
    };
  };
  const std::vector<Step> steps = {
      {"the pointer moves a little", moveBy(5, 3)},
      {"the pointer moves far", moveBy(-150, 120)},
      {"the window redraws under it", [&] { window->send("color a03060"); }},
      {"the pointer moves back", moveBy(150, -120)},
  };
  expectFramesFollow(capture, steps, cursorArea);
}

TEST_F(X11IncrementalFramesTest, AStillScreenRepeatsThePreviousFramesPixels) {
  auto window = launch(clientOptions("Still", 0x6070a0, 100, 100, 300, 200));
  test_x::run(session->display(), moveTo(Point{3, 3}));
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  Capture capture(platform, main->id, true);
  EXPECT_TRUE(waitUntil([&] { return capture.frames->repeats() >= 5; }))
      << "frames of an unchanged screen come over the same pixels";
}

// A still screen repeats its frame without reading the display, so a pointer moved in between must still
// be drawn at its new place and nowhere else: the frame equals a whole read with the cursor composed in.
TEST_F(X11IncrementalFramesTest, APointerMovedOverAStillScreenIsDrawnWhereItIs) {
  auto window = launch(clientOptions("Still Under The Pointer", 0x5080c0, 150, 120, 500, 300));
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  test_x::run(session->display(), moveTo(Point{250, 200}));
  Capture capture(platform, main->id, true);
  ScreenInput::Settings settings;
  settings.capturesCursor = true;
  for (const Point to : {Point{260, 205}, Point{520, 330}, Point{30, 900}}) {
    SCOPED_TRACE(moveTo(to));
    ASSERT_TRUE(waitUntil([&] { return capture.frames->repeats() >= 2; })) << "the screen is still";
    test_x::run(session->display(), moveTo(to));
    size_t off = 0;
    const bool drawnThere = waitUntil([&] {
      PointerState pointer;
      pointer.cursor = platform->cursor().currentCursor();
      pointer.location = platform->cursor().mouseLocation();
      const Image::Ptr screen = platform->displays().displayImage(main->id);
      const Image::Ptr expected = screen ? composeScreenFrame(*main, screen, settings, pointer) : nullptr;
      const PixelBufferRef frame = capture.frames->last();
      off = expected && frame ? pixelsOffTheScreen(frame.get(), *expected, Rect()) : size_t(-1);
      return off == 0;
    });
    EXPECT_TRUE(drawnThere) << off << " pixels differ from the screen with the pointer drawn where it is";
  }
}

}  // namespace
