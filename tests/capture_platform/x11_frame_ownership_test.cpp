// Screen frames are drawn in place in shared memory that the pipeline reuses: a buffer the host keeps
// must keep its pixels, and the cursor drawn in place must sit at its hot spot.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "capture/dispatch/main_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "support/frame_recorder.h"
#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using vumo::test::waitUntil;

namespace {

uint32_t pixelOf(VumoPixelBuffer* b, const Point& p) {
  if (p.x < 0 || p.y < 0 || p.x >= vumo_pixel_buffer_get_width(b) || p.y >= vumo_pixel_buffer_get_height(b)) return 0;
  PixelBufferReadLock lock(b);
  uint32_t pixel = 0;
  if (lock.data()) {
    std::memcpy(&pixel, lock.data() + size_t(p.y) * vumo_pixel_buffer_get_bytes_per_row(b) + size_t(p.x) * 4, 4);
  }
  return pixel;
}

std::vector<uint8_t> bytesOf(VumoPixelBuffer* b) {
  PixelBufferReadLock lock(b);
  if (!lock.data()) return {};
  return std::vector<uint8_t>(lock.data(), lock.data() + vumo_pixel_buffer_get_data_size(b));
}

// Keeps, as a host would, the first frame that shows `colour` at `where`, and counts the frames after it.
// Other frames go back at once, so that their memory is free to be read into again, or with
// `holdsLatest` each one only when the next comes.
class RetainingDelegate : public SampleBufferDelegate {
 public:
  RetainingDelegate(Point where, uint32_t colour, bool holdsLatest)
      : where_(where), colour_(colour), holdsLatest_(holdsLatest) {}

  void captureOutput(const SampleBuffer& sample) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lastPixel_ = pixelOf(sample.pixelBuffer.get(), where_);
    if (holdsLatest_) latest_ = sample.pixelBuffer;
    if (kept_) {
      ++framesSinceKept_;
    } else if (lastPixel_ == colour_) {
      kept_ = sample.pixelBuffer;
      keptBytes_ = bytesOf(kept_.get());
    }
  }
  bool kept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bool(kept_);
  }
  int framesSinceKept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesSinceKept_;
  }
  uint32_t lastPixel() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPixel_;
  }
  PixelBufferRef keptBuffer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
  }
  std::vector<uint8_t> keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
  }

 private:
  const Point where_;
  const uint32_t colour_;
  const bool holdsLatest_;
  mutable std::mutex mutex_;
  uint32_t lastPixel_ = 0;
  PixelBufferRef kept_, latest_;
  std::vector<uint8_t> keptBytes_;
  int framesSinceKept_ = 0;
};

struct RunningCapture {
  std::shared_ptr<ScreenCapturePipeline> session;
  RunningCapture(const std::shared_ptr<Platform>& platform, uint32_t displayId, bool cursor, const Rect& crop,
                 const std::shared_ptr<SampleBufferDelegate>& delegate) {
    session = ScreenCapturePipeline::create(platform);
    auto input = ScreenInput::create(platform, displayId);
    input->setMinFrameDuration(MediaTime{1, 60});
    input->setCapturesCursor(cursor);
    input->setCropRect(crop);
    auto output = VideoDataOutput::create();
    output->setSampleBufferDelegate(delegate, mainQueue());
    session->addInput(input);
    session->addOutput(output);
    session->startRunning();
  }
  ~RunningCapture() {
    session->stopRunning();
    mainQueue()->waitForQueued();
  }
};

TEST_F(X11BackendTest, AFrameTheHostKeepsKeepsItsPixelsWhileLaterFramesArrive) {
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  test_x::run(session->display(), "xdotool mousemove 5 5");
  struct Case {
    const char* what;
    bool redBeforeCapture;  // else red comes while frames are read, so the kept one holds a change read
    bool holdsLatest;
  };
  const Case cases[] = {{"the first frame, read whole", true, false},
                        {"a frame made of a change", false, false},
                        {"a frame made of a change, the latest frame held too", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto grey = launch(clientOptions("Under Kept", 0x808080, 250, 150, 500, 400));
    const Point middle = centre(listed(grey->window())->bounds);
    auto delegate = std::make_shared<RetainingDelegate>(middle, kRed, c.holdsLatest);
    std::unique_ptr<vumo::test::TestClient> red;
    if (c.redBeforeCapture) red = launch(clientOptions("Kept Frame", kRed & 0xffffff, 300, 200, 400, 300));
    RunningCapture capture(platform, main->id, false, Rect(), delegate);
    if (!c.redBeforeCapture) {
      ASSERT_TRUE(waitUntil([&] { return delegate->lastPixel() == 0xff808080; }));
      red = launch(clientOptions("Kept Frame", kRed & 0xffffff, 300, 200, 400, 300));
    }
    ASSERT_TRUE(waitUntil([&] { return delegate->kept(); }));

    // New content over the kept frame's, and enough frames after it to go round any pool of buffers.
    auto blue = launch(clientOptions("Later Frames", kBlue & 0xffffff, 300, 200, 400, 300));
    ASSERT_TRUE(waitUntil([&] { return delegate->lastPixel() == kBlue && delegate->framesSinceKept() >= 12; }))
        << "later frames show the new window";

    const PixelBufferRef kept = delegate->keptBuffer();
    EXPECT_EQ(pixelOf(kept.get(), middle), kRed);
    EXPECT_TRUE(bytesOf(kept.get()) == delegate->keptBytes()) << "the kept frame was written over";
  }
}

TEST_F(X11BackendTest, TheCursorSitsAtItsHotSpotInWholeAndCroppedFrames) {
  auto window = launch(clientOptions("Cursor Frames", kGreen & 0xffffff, 200, 150, 500, 400));
  const Point pointer = centre(listed(window->window())->bounds);
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  test_x::run(session->display(), "xdotool mousemove " + std::to_string(int(pointer.x)) + " " +
                                      std::to_string(int(pointer.y)));
  const auto cursor = platform->cursor().currentCursor();
  ASSERT_TRUE(cursor && cursor->image);
  const Image& image = *cursor->image;
  const double height = main->bounds.height();

  struct Case {
    const char* what;
    Rect crop;  // display points from the bottom-left corner
    Point frameOrigin;  // the frame's top-left pixel on the display
  };
  const Case cases[] = {
      {"whole display", Rect(), Point{0, 0}},
      {"cropped", Rect(150, height - 100 - 500, 640, 500), Point{150, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto recorder = std::make_shared<test_pipeline::FrameRecorder>(mainQueue());
    RunningCapture capture(platform, main->id, true, c.crop, recorder);
    // Every cursor pixel that is wholly opaque or wholly clear shows as itself or as the window.
    const Point topLeft{pointer.x - cursor->hotSpot.x - c.frameOrigin.x, pointer.y - cursor->hotSpot.y - c.frameOrigin.y};
    int opaque = 0, mismatched = 0;
    const bool drawn = waitUntil([&] {
      if (recorder->frameCount() < 2) return false;
      opaque = mismatched = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const uint32_t p = image.pixel(x, y);
          if (p >> 24 != 0xff && p >> 24 != 0) continue;
          opaque += p >> 24 == 0xff;
          const uint32_t expected = p >> 24 == 0xff ? p : kGreen;
          mismatched += recorder->lastFramePixel(int(topLeft.x) + x, int(topLeft.y) + y) != expected;
        }
      }
      return mismatched == 0;
    });
    EXPECT_TRUE(drawn) << mismatched << " cursor pixels out of place";
    EXPECT_GT(opaque, 0) << "the cursor has opaque pixels to look for";
  }
}

}  // namespace
