#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "capture/dispatch/main_queue.h"
#include "capture/display_layout.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pipeline/screen_frame.h"
#include "capture/sim/sim_platform.h"
#include "support/frame_recorder.h"
#include "support/test_images.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using namespace vumo::capture::test_images;
using vumo::capture::test_pipeline::FrameRecorder;
using vumo::test::waitUntil;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kGreen = 0xff00ff00u;

Display displayOf(const Rect& bounds, double scale) {
  return DisplayLayout({Monitor{1, bounds, true, scale}}).displays().front();
}

PointerState pointerAt(const Point& screen, uint32_t buttons = 0) {
  PointerState p;
  p.cursor = CursorImage{solidImage(8, 8, kGreen), Size{8, 8}, Point{2, 3}};
  p.location = screen;
  p.pressedButtons = buttons;
  return p;
}

TEST(ScreenFrame, CropRectangleCountsFromTheBottomLeftOfTheDisplay) {
  const Display display = displayOf(Rect(0, 0, 1920, 1080), 1.0);
  const auto picture = coordinateImage(1920, 1080);
  ScreenInput::Settings settings;
  settings.capturesCursor = false;
  // A host rectangle (left 100, top 200, 800 x 600) on a 1080-high display is the crop (100, 280, 800, 600).
  settings.cropRect = Rect(100, 280, 800, 600);
  auto frame = composeScreenFrame(display, picture, settings, PointerState{});
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), 800);
  EXPECT_EQ(frame->height(), 600);
  EXPECT_EQ(frame->pixel(0, 0), coordinatePixel(100, 200));
  EXPECT_EQ(frame->pixel(799, 599), coordinatePixel(899, 799));

  settings.cropRect = Rect(2000, 0, 100, 100);
  EXPECT_FALSE(composeScreenFrame(display, picture, settings, PointerState{})) << "wholly off the display";
}

TEST(ScreenFrame, CursorLandsWithItsHotSpotOnTheMouseAtTheDisplaysDensity) {
  struct Case {
    const char* what;
    double scale;
    Rect crop;
    Point expectedTopLeft;  // frame pixels
    int expectedSide;
  };
  // Mouse at (50, 60) from the top-left corner of a 200 x 100 display.
  const Case cases[] = {
      {"1x", 1.0, Rect(), Point{48, 57}, 8},
      {"2x", 2.0, Rect(), Point{96, 114}, 16},
      {"1x cropped", 1.0, Rect(40, 20, 100, 50), Point{8, 27}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Display display = displayOf(Rect(0, 0, 200, 100), c.scale);
    const auto picture = solidImage(int(200 * c.scale), int(100 * c.scale), 0xff000000u);
    ScreenInput::Settings settings;
    settings.cropRect = c.crop;
    auto frame = composeScreenFrame(display, picture, settings, pointerAt(Point{50, 100 - 60}));
    ASSERT_TRUE(frame);
    const int x = int(c.expectedTopLeft.x), y = int(c.expectedTopLeft.y), n = c.expectedSide;
    EXPECT_EQ(frame->pixel(x, y), kGreen);
    EXPECT_EQ(frame->pixel(x + n - 1, y + n - 1), kGreen);
    EXPECT_EQ(frame->pixel(x - 1, y), 0xff000000u);
    EXPECT_EQ(frame->pixel(x + n, y + n), 0xff000000u);
  }
}

TEST(ScreenFrame, ClicksDrawARingOnlyWhenAskedAndAButtonIsDown) {
  const Display display = displayOf(Rect(0, 0, 200, 100), 1.0);
  const auto picture = solidImage(200, 100, 0xff000000u);
  ScreenInput::Settings settings;
  settings.capturesCursor = false;
  const Point mouse{100, 50};
  const auto onRing = [](const Image::Ptr& f) { return f->pixel(100 + 16, 50); };

  EXPECT_EQ(composeScreenFrame(display, picture, settings, pointerAt(mouse, mouse_button::kLeft)), picture)
      << "nothing to draw: the picture itself";
  settings.capturesMouseClicks = true;
  EXPECT_EQ(onRing(composeScreenFrame(display, picture, settings, pointerAt(mouse))), 0xff000000u);
  EXPECT_NE(onRing(composeScreenFrame(display, picture, settings, pointerAt(mouse, mouse_button::kLeft))), 0xff000000u);
}

TEST(ScreenFrame, APictureWithPaddingAlphaMakesFramesWhoseStoredBytesAreOpaque) {
  const Display display = displayOf(Rect(0, 0, 64, 48), 1.0);
  const auto picture = paddedCoordinateImage(64, 48, 64 * 4, [](int x, int y) { return uint8_t(x + y); });
  struct Case {
    const char* what;
    bool cursor;
    Rect crop;
    Point source;  // the picture's pixel at the frame's (0, 0)
  };
  const Case cases[] = {
      {"nothing drawn", false, Rect(), Point{0, 0}},
      {"cropped", false, Rect(8, 8, 16, 16), Point{8, 24}},
      {"with the cursor", true, Rect(), Point{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenInput::Settings settings;
    settings.capturesCursor = c.cursor;
    settings.cropRect = c.crop;
    const auto frame = composeScreenFrame(display, picture, settings, pointerAt(Point{50, 10}));
    ASSERT_TRUE(frame);
    // The pipeline hands these very bytes to the host.
    EXPECT_EQ(frame->alphaByte(), Image::AlphaByte::Premultiplied);
    EXPECT_EQ(countNonOpaque(frame->storedData(), frame->width(), frame->height(), frame->bytesPerRow()), 0u);
    EXPECT_EQ(frame->pixel(0, 0), coordinatePixel(int(c.source.x), int(c.source.y)));
  }
}

// Two hosts wiring one pipeline at once, released together many times: each place goes to one of them,
// is never left empty and never holds the other's input or output as well.
TEST(ScreenCapturePipeline, TwoThreadsAddingAtOnceLeaveExactlyOneInputAndOneOutput) {
  const auto sim = sim::SimPlatform::create();
  sim->addDisplay(Monitor{1, Rect(0, 0, 64, 48), true});
  const auto pipeline = ScreenCapturePipeline::create(sim);
  const auto probeInput = ScreenInput::create(sim, 1);
  const auto probeOutput = VideoDataOutput::create();
  struct Contender {
    std::shared_ptr<ScreenInput> input;
    std::shared_ptr<VideoDataOutput> output;
  };
  constexpr int kTries = 300;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SCOPED_TRACE(attempt);
    const Contender contenders[2] = {{ScreenInput::create(sim, 1), VideoDataOutput::create()},
                                     {ScreenInput::create(sim, 1), VideoDataOutput::create()}};
    std::atomic<int> notYetAtTheBarrier{2};
    const auto wire = [&](const Contender& c) {
      notYetAtTheBarrier.fetch_sub(1);
      while (notYetAtTheBarrier.load() > 0) std::this_thread::yield();
      pipeline->addInput(c.input);
      pipeline->addOutput(c.output);
    };
    std::thread first(wire, std::cref(contenders[0]));
    std::thread second(wire, std::cref(contenders[1]));
    first.join();
    second.join();

    ASSERT_FALSE(pipeline->canAddInput(probeInput)) << "an input is in";
    ASSERT_FALSE(pipeline->canAddOutput(probeOutput)) << "an output is in";
    // Removing what is not in changes nothing, so exactly one removal frees each place.
    int inputsIn = 0, outputsIn = 0;
    for (const Contender& c : contenders) {
      const bool inputWasFree = pipeline->canAddInput(probeInput);
      pipeline->removeInput(c.input);
      inputsIn += !inputWasFree && pipeline->canAddInput(probeInput);
      const bool outputWasFree = pipeline->canAddOutput(probeOutput);
      pipeline->removeOutput(c.output);
      outputsIn += !outputWasFree && pipeline->canAddOutput(probeOutput);
    }
    ASSERT_EQ(inputsIn, 1);
    ASSERT_EQ(outputsIn, 1);
  }
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = sim::SimPlatform::create();
    sim->addDisplay(Monitor{1, Rect(0, 0, 640, 480), true});
    sim->addDisplay(Monitor{2, Rect(640, 0, 320, 240), false});
    session = ScreenCapturePipeline::create(sim);
    recorder = std::make_shared<FrameRecorder>(mainQueue());
    output = VideoDataOutput::create();
    output->setSampleBufferDelegate(recorder, mainQueue());
    session->addOutput(output);
    session->setObserver(recorder);
  }
  void TearDown() override {
    recorder->release();
    session->stopRunning();
    mainQueue()->waitForQueued();
  }

  std::shared_ptr<ScreenInput> addInput(uint32_t display, MediaTime duration) {
    auto input = ScreenInput::create(sim, display);
    input->setMinFrameDuration(duration);
    session->addInput(input);
    return input;
  }

  std::shared_ptr<sim::SimPlatform> sim;
  std::shared_ptr<ScreenCapturePipeline> session;
  std::shared_ptr<FrameRecorder> recorder;
  std::shared_ptr<VideoDataOutput> output;
};

TEST_F(PipelineTest, DeliversDisplaySizedFramesOnTheDelegatesQueueNoFasterThanAskedUntilStopped) {
  addInput(1, MediaTime{1, 20});
  EXPECT_FALSE(session->isRunning());
  session->startRunning();
  EXPECT_TRUE(session->isRunning());
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() >= 6; }));
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  const size_t atStop = recorder->frameCount();

  const auto frames = recorder->frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].width, 640u);
    EXPECT_EQ(frames[i].height, 480u);
    EXPECT_TRUE(frames[i].onExpectedQueue);
    EXPECT_EQ(frames[i].centrePixel, 0xff204060u) << "the simulated desktop";
    // Frames keep to fixed 1/20 s slots: a late one may sit close to the next, but the i-th frame
    // after the first is never less than i - 1 slots after it.
    if (i > 0) {
      EXPECT_GT(frames[i].microseconds - frames[0].microseconds, int64_t(i - 1) * 50000 - 2500)
          << "no faster than 20 frames a second";
    }
  }
  std::this_thread::sleep_for(150ms);
  mainQueue()->waitForQueued();
  EXPECT_LE(recorder->frameCount(), atStop + 1) << "no frame after stop but one already on its way";
  EXPECT_EQ(recorder->runtimeErrors.load(), 0);
  EXPECT_FALSE(ScreenInput::create(sim, 99)) << "no input for an unknown display";
}

TEST_F(PipelineTest, ConfigurationSwapsTheInputAtCommitAndCropsFollowTheInput) {
  auto first = addInput(1, MediaTime{1, 100});
  session->startRunning();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() >= 1; }));
  session->beginConfiguration();
  session->removeInput(first);
  auto second = ScreenInput::create(sim, 2);
  ASSERT_TRUE(session->canAddInput(second));
  session->addInput(second);
  EXPECT_FALSE(session->canAddInput(ScreenInput::create(sim, 1))) << "one input at a time";
  second->setCropRect(Rect(0, 40, 100, 50));
  session->commitConfiguration();
  ASSERT_TRUE(waitUntil([&] {
    auto f = recorder->frames();
    return f.back().width == 100 && f.back().height == 50;
  }));
  for (const auto& f : recorder->frames()) {
    EXPECT_TRUE((f.width == 640 && f.height == 480) || (f.width == 100 && f.height == 50))
        << "never a frame of half a configuration: " << f.width << "x" << f.height;
  }
  EXPECT_EQ(recorder->runtimeErrors.load(), 0);
}

TEST_F(PipelineTest, TroubleIsToldOnceUntilFramesFlowAgain) {
  addInput(2, MediaTime{1, 200});
  session->startRunning();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() >= 1; }));

  sim->setDisplayImageFails(2, true);
  ASSERT_TRUE(waitUntil([&] { return recorder->runtimeErrors == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder->runtimeErrors.load(), 1) << "not once a frame";
  sim->setDisplayImageFails(2, false);
  const size_t flowing = recorder->frameCount();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() > flowing; }));
  sim->setDisplayImageFails(2, true);
  EXPECT_TRUE(waitUntil([&] { return recorder->runtimeErrors == 2; }));

  sim->removeDisplay(2);
  EXPECT_TRUE(waitUntil([&] { return recorder->interruptions == 1; }));
}

TEST_F(PipelineTest, WithoutAnInputRunningFailsThroughTheObserver) {
  session->startRunning();
  EXPECT_TRUE(waitUntil([&] { return recorder->runtimeErrors == 1; }));
  EXPECT_EQ(recorder->frameCount(), 0u);
}

TEST_F(PipelineTest, ASlowDelegateGetsTheNewestFrameInsteadOfABacklog) {
  addInput(1, MediaTime{1, 1000});
  recorder->hold();
  session->startRunning();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() == 1; }));
  std::this_thread::sleep_for(200ms);  // some 200 frames' time with the delegate stuck
  recorder->release();
  session->stopRunning();
  mainQueue()->waitForQueued();
  EXPECT_LE(recorder->frameCount(), 3u);
}

}  // namespace
