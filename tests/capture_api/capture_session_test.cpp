// The capture session on the simulated platform: the screen path with its crop rectangle, frame delivery
// in both formats, retargeting between the paths, errors and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <thread>

#include "VumoCaptureSession.h"
#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pipeline/screen_input.h"
#include "capture/pixel_buffer/pixel_buffer.h"
#include "screencapture/session/screen_path.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "support/callback_recorder.h"
#include "support/sim_capture.h"
#include "vumo_test/wait_until.h"

using namespace capture_api_test;
using vumo::capture::Monitor;
using vumo::capture::PixelBufferRef;
using vumo::capture::Rect;

namespace {

constexpr uint32_t kRed = 0xffcc3322u;
constexpr uint32_t kGreen = 0xff22cc33u;

class CaptureSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_shared<VumoCaptureSettings>();
    settings->registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR, &CallbackRecorder::onError, &recorder);
    settings->registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE, &CallbackRecorder::onFrame,
                               &recorder);
    settings->registerCallback(VUMO_SCREENCAPTURE_KIND_MUTIPLE_CAPTURED_FRAME_AVAILABLE,
                               &CallbackRecorder::onWindowFrame, &recorder);
    session = VumoCaptureSession::initWithSettings(settings);
    session->initCaptureSession();
  }
  void TearDown() override { session->unInitCaptureSession(); }

  bool screenRunning() const { return session->screenCaptureSession()->isRunning(); }
  bool windowRunning() const { return session->windowCaptureSession()->isRunning(); }
  Rect cropRect() const { return session->captureScreenInput()->settings().cropRect; }
  void drain() { drainTaskQueue(session); }
  // The window path applies its settings on its own queue, after the task queue handed them over.
  void drainWindowPath() {
    drain();
    session->windowCaptureSession()->captureQueue()->waitForQueued();
  }

  SimWorld world;
  CallbackRecorder recorder;
  std::shared_ptr<VumoCaptureSettings> settings;
  std::shared_ptr<VumoCaptureSession> session;
};

std::thread::id mainQueueThread() {
  std::promise<std::thread::id> id;
  vumo::capture::mainQueue()->async([&] { id.set_value(std::this_thread::get_id()); });
  return id.get_future().get();
}

TEST_F(CaptureSessionTest, StartWithoutTargetReportsCodeTwoAtOnceAndStartsNothing) {
  session->startCapture();
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.errors()[0].code, VUMO_SCREENCAPTURE_ERROR_NO_TARGET);
  EXPECT_EQ(recorder.errors()[0].thread, std::this_thread::get_id());
  drain();
  EXPECT_FALSE(screenRunning());
  EXPECT_FALSE(windowRunning());
  EXPECT_FALSE(session->isCapture());
}

TEST_F(CaptureSessionTest, RectangleIsCroppedFromTheBottomLeftAndItsFramesShowThatArea) {
  world.addWindow("top left", Rect(100, 200, 20, 20), kRed);
  world.addWindow("bottom right", Rect(880, 780, 20, 20), kGreen);
  ASSERT_TRUE(session->setTargetRect(kMainDisplay, 100, 200, 800, 600));
  EXPECT_EQ(session->captureSource(), VumoCaptureSession::kCaptureSourceScreenRect);
  drain();
  EXPECT_EQ(cropRect(), Rect(100, 280, 800, 600));

  session->startCapture();
  ASSERT_TRUE(recorder.waitForFrames(2));
  const FrameRecord frame = recorder.frames().back();
  EXPECT_EQ(frame.format.width, 800);
  EXPECT_EQ(frame.format.height, 600);
  EXPECT_EQ(recorder.latestPixel(5, 5), kRed);
  EXPECT_EQ(recorder.latestPixel(795, 595), kGreen);
  EXPECT_EQ(recorder.latestPixel(400, 300), kDesktopColor);
}

TEST_F(CaptureSessionTest, RectangleMayEndAtTheDisplaysEdgeButNotBeyond) {
  const Rect known(1, 2, 3, 4);
  struct Case {
    int left, top, width, height;
    bool accepted;
  };
  const Case cases[] = {
      {1120, 0, 800, 600, true},  {1121, 0, 800, 600, false},     {0, 480, 800, 600, true},
      {0, 481, 800, 600, false},  {0, 0, 1920, 1080, true},        {-1, 0, 800, 600, false},
      {0, 0, 0, 600, false},      {0, 0, 800, -600, false},        {INT_MAX, 0, INT_MAX, 600, false},
      {0, INT_MAX, 10, INT_MAX, false},
  };
  for (const Case &c : cases) {
    session->captureScreenInput()->setCropRect(known);
    session->setTargetRect(kMainDisplay, c.left, c.top, c.width, c.height);
    drain();
    if (c.accepted) {
      EXPECT_EQ(cropRect(), Rect(c.left, 1080 - c.top - c.height, c.width, c.height)) << c.left << "," << c.top;
    } else {
      EXPECT_EQ(cropRect(), known) << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }
    // The source follows the request even when the rectangle is refused.
    EXPECT_EQ(session->captureSource(), VumoCaptureSession::kCaptureSourceScreenRect);
  }
  // A screen that does not exist has no room for any rectangle.
  session->captureScreenInput()->setCropRect(known);
  session->setTargetRect(99, 0, 0, 10, 10);
  drain();
  EXPECT_EQ(cropRect(), known);
}

uint64_t monotonicMilliseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

TEST_F(CaptureSessionTest, ScreenFramesArriveOnTheMainQueuePacedWithSizeStrideAndTimeStamps) {
  constexpr int kFps = 20;
  constexpr size_t kFrames = 12;
  session->setFPS(kFps);
  session->setTargetScreen(kMainDisplay);
  drain();
  const uint64_t startMs = monotonicMilliseconds();
  session->startCapture();
  ASSERT_TRUE(recorder.waitForFrames(kFrames));
  const uint64_t endMs = monotonicMilliseconds();
  const size_t arrived = recorder.frameCount();
  session->stopCapture();
  drain();

  // Never more frames than the rate allows in the time that passed; a loaded machine can only make fewer.
  EXPECT_LE(arrived, (endMs - startMs) * kFps / 1000 + 2);

  const auto frames = recorder.frames();
  const std::thread::id mainThread = mainQueueThread();
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameRecord &f = frames[i];
    EXPECT_EQ(f.format.width, 1920);
    EXPECT_EQ(f.format.height, 1080);
    EXPECT_GE(f.format.strides[0], 1920 * 4);
    EXPECT_EQ(f.format.rotation, 0);
    EXPECT_EQ(f.format.video_pixel_format, VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA);
    EXPECT_EQ(f.length, 1079u * static_cast<uint32_t>(f.format.strides[0]) + 1920 * 4);
    EXPECT_EQ(f.timeScale, 1000u);
    EXPECT_EQ(f.thread, mainThread);
    if (i > 0) {
      EXPECT_GT(f.referenceTime, frames[i - 1].referenceTime);
    }
  }
  // Time stamps are milliseconds of the monotonic clock, taken while the capture ran.
  EXPECT_GE(frames.front().referenceTime, startMs);
  EXPECT_LE(frames[kFrames - 1].referenceTime, endMs);
}

TEST_F(CaptureSessionTest, PresentationTimeBecomesMillisecondsAtScaleThousand) {
  session->setTargetScreen(kMainDisplay);
  drain();
  PixelBufferRef buffer = vumo::capture::createPixelBuffer(4, 2, VUMO_PIXEL_FORMAT_32BGRA);
  struct Case {
    int64_t value;
    int32_t timescale;
    uint64_t milliseconds;
  };
  const Case cases[] = {
      {90000, 90000, 1000},
      {1, 3, 333},
      // A monotonic clock in microseconds after 300 days: value * 1000 would not fit into 64 bits.
      {25920000000000000, 1000000, 25920000000000},
  };
  for (const Case &c : cases) {
    recorder.clearFrames();
    session->captureOutput(ScreenFrame{&*buffer, c.value, c.timescale});
    ASSERT_EQ(recorder.frameCount(), 1u);
    EXPECT_EQ(recorder.frames()[0].referenceTime, c.milliseconds) << c.value << "/" << c.timescale;
    EXPECT_EQ(recorder.frames()[0].timeScale, 1000u);
  }

  // Screen frames are dropped while the window path is the source.
  session->setTargetWindow(kMainDisplay);
  recorder.clearFrames();
  session->captureOutput(ScreenFrame{&*buffer, 90000, 90000});
  EXPECT_EQ(recorder.frameCount(), 0u);
}

TEST_F(CaptureSessionTest, FormatHundredHandsOverThePixelBufferAndOtherValuesTheBytes) {
  session->setTargetScreen(kMainDisplay);
  session->setFormat(VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER);
  session->startCapture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  FrameRecord f = recorder.frames().back();
  EXPECT_EQ(f.format.video_pixel_format, VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER);
  EXPECT_EQ(f.bufferWidth, 1920u);
  EXPECT_EQ(f.bufferHeight, 1080u);
  EXPECT_EQ(f.bufferBytesPerRow, static_cast<size_t>(f.format.strides[0]));
  EXPECT_EQ(f.bufferPixelFormat, VUMO_PIXEL_FORMAT_32BGRA);
  EXPECT_EQ(recorder.latestPixel(960, 540), kDesktopColor);

  session->setFormat(7);
  recorder.clearFrames();
  ASSERT_TRUE(recorder.waitForFrames(1));
  f = recorder.frames().back();
  EXPECT_EQ(f.format.video_pixel_format, VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA);
  EXPECT_EQ(recorder.latestPixel(960, 540), kDesktopColor);
}

TEST_F(CaptureSessionTest, RetargetingWhileCapturingRunsThePathOfTheNewSource) {
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  session->setTargetScreen(kMainDisplay);
  session->startCapture();
  drain();
  ASSERT_TRUE(screenRunning());

  struct Step {
    const char *what;
    std::function<void()> retarget;
    bool screen;
  };
  const Step steps[] = {
      {"window", [&] { session->setTargetWindow(window); }, false},
      {"screen", [&] { session->setTargetScreen(kMainDisplay); }, true},
      {"window mode", [&] { session->setTargetWindowMode(VUMO_SCREENCAPTURE_WINDOW_MODE_PROCESS); }, false},
      {"screen rectangle", [&] { session->setTargetRect(kMainDisplay, 0, 0, 640, 480); }, true},
      {"window rectangle", [&] { session->setTargetWindowRectLeft(0, 0, 100, 100); }, false},
      {"resolution mode", [&] { session->setTargetWindowResolutionMode(1); }, false},
  };
  for (const Step &step : steps) {
    step.retarget();
    drain();
    EXPECT_EQ(screenRunning(), step.screen) << step.what;
    EXPECT_EQ(windowRunning(), !step.screen) << step.what;
    EXPECT_TRUE(session->isCapture()) << step.what;
  }

  // A stop queued right behind a retarget is not undone by the restart.
  session->setTargetScreen(kMainDisplay);
  session->stopCapture();
  drain();
  EXPECT_FALSE(screenRunning());
  EXPECT_FALSE(windowRunning());

  // Retargeting while stopped only prepares the target.
  session->setTargetWindow(window);
  drainWindowPath();
  EXPECT_FALSE(session->isCapture());
  EXPECT_EQ(session->windowCaptureSession()->targetWindows(), std::vector<uint32_t>{window});
}

TEST_F(CaptureSessionTest, CursorAndClickChoicesReachEveryScreenInputAndAWholeScreenDropsTheCrop) {
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(1920, 0, 1280, 1024), false, 1.0});
  drain();
  auto input = session->captureScreenInput()->settings();
  EXPECT_TRUE(input.capturesCursor);
  EXPECT_FALSE(input.capturesMouseClicks);
  EXPECT_EQ(input.minFrameDuration.timescale, 15);
  drainWindowPath();
  EXPECT_TRUE(session->windowCaptureSession()->bVisible());

  session->setCursorVisible(false);
  session->enableMouseClickAnimation(true);
  session->setFPS(24);
  session->setTargetScreen(kSecondDisplay);
  drain();
  EXPECT_EQ(session->displayID(), kSecondDisplay);
  EXPECT_EQ(session->captureScreenInput()->displayId(), kSecondDisplay);
  input = session->captureScreenInput()->settings();
  EXPECT_FALSE(input.capturesCursor);
  EXPECT_TRUE(input.capturesMouseClicks);
  EXPECT_EQ(input.minFrameDuration.timescale, 24);
  drainWindowPath();
  EXPECT_FALSE(session->windowCaptureSession()->bVisible());

  session->setTargetRect(kSecondDisplay, 0, 0, 640, 480);
  drain();
  ASSERT_FALSE(cropRect().isEmpty());
  session->setTargetScreen(kSecondDisplay);
  drain();
  EXPECT_TRUE(cropRect().isEmpty());
}

TEST_F(CaptureSessionTest, ScreenThatCannotBeReadOrGoesAwayReportsCodeFour) {
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(1920, 0, 1280, 1024), false, 1.0});
  session->setTargetScreen(kSecondDisplay);
  session->startCapture();
  ASSERT_TRUE(recorder.waitForFrames(1));

  world.sim().setDisplayImageFails(kSecondDisplay, true);
  ASSERT_TRUE(recorder.waitForErrors(1));
  EXPECT_EQ(recorder.errors()[0].code, VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION);

  world.sim().removeDisplay(kSecondDisplay);
  ASSERT_TRUE(recorder.waitForErrors(2));
  EXPECT_EQ(recorder.errors()[1].code, VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION);
  // The library reports, but neither stops nor restarts the capture.
  EXPECT_TRUE(screenRunning());
}

TEST_F(CaptureSessionTest, WindowFramesReachKindsThreeAndFourOnlyWhileTheWindowPathIsTheSource) {
  PixelBufferRef buffer = vumo::capture::createPixelBuffer(6, 3, VUMO_PIXEL_FORMAT_32BGRA, 32);
  session->setTargetScreen(kMainDisplay);
  drain();
  session->onCapturedWindowImage(buffer.get(), 77, 123456);
  EXPECT_EQ(recorder.frameCount(), 0u);

  session->setTargetWindow(77);
  drain();
  session->onCapturedWindowImage(buffer.get(), 77, 123456);
  const auto frames = recorder.frames();
  ASSERT_EQ(frames.size(), 2u);
  for (const FrameRecord &f : frames) {
    EXPECT_EQ(f.format.width, 6);
    EXPECT_EQ(f.format.height, 3);
    EXPECT_EQ(f.format.strides[0], 32);
    EXPECT_EQ(f.length, 2u * 32 + 6 * 4);  // the last row ends at its last pixel
    EXPECT_EQ(f.referenceTime, 123456u);
    EXPECT_EQ(f.timeScale, 1000u);
  }
  EXPECT_EQ(frames[0].windowId, 0u);   // kind 3
  EXPECT_EQ(frames[1].windowId, 77u);  // kind 4

  // The members that take a handle look it up first: a null, foreign or released one delivers nothing.
  int notABuffer[16] = {};
  VumoPixelBuffer *released = vumo::capture::createPixelBuffer(6, 3, VUMO_PIXEL_FORMAT_32BGRA).get();
  recorder.clearFrames();
  for (VumoPixelBuffer *bad : {static_cast<VumoPixelBuffer *>(nullptr), reinterpret_cast<VumoPixelBuffer *>(notABuffer),
                               released}) {
    session->onCapturedWindowImage(bad, 77, 1);
    session->notifyImageRef(bad, 77, 1);
  }
  EXPECT_EQ(recorder.frameCount(), 0u);

  session->captureSessionRuntimeErrorOccur();
  ASSERT_EQ(recorder.errors().size(), 1u);
  EXPECT_EQ(recorder.errors()[0].code, VUMO_SCREENCAPTURE_ERROR_TARGET_GONE);
}

TEST_F(CaptureSessionTest, AfterReleaseNothingRunsAndNothingIsDelivered) {
  session->setTargetScreen(kMainDisplay);
  session->setFPS(60);
  session->startCapture();
  ASSERT_TRUE(recorder.waitForFrames(3));
  const auto screen = session->screenCaptureSession();
  const auto window = session->windowCaptureSession();

  session->unInitCaptureSession();
  EXPECT_FALSE(screen->isRunning());
  EXPECT_FALSE(window->isRunning());
  EXPECT_EQ(session->screenCaptureSession(), nullptr);
  EXPECT_EQ(session->windowCaptureSession(), nullptr);
  EXPECT_EQ(session->mainTaskQueue(), nullptr);
  EXPECT_TRUE(recorder.staysWithoutFrames(std::chrono::milliseconds(300)));

  // Later calls find nothing to work on.
  EXPECT_FALSE(session->setTargetScreen(kMainDisplay));
  session->startCapture();
  session->setFPS(30);
  EXPECT_FALSE(session->isCapture());
  EXPECT_TRUE(recorder.staysWithoutFrames(std::chrono::milliseconds(100)));
}

// A frame callback that takes its time, to be caught in the middle of a call.
struct SlowHost {
  std::atomic<bool> inside{false};
  std::atomic<int> calls{0};
  static void onFrame(const void *, uint32_t, const vumo_screencapture_video_frame_format *, uint64_t, uint32_t,
                      void *userData) {
    auto *self = static_cast<SlowHost *>(userData);
    self->inside = true;
    ++self->calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    self->inside = false;
  }
};

TEST_F(CaptureSessionTest, ReleaseWaitsForACallbackStillRunningAndLetsNoneStartAfterwards) {
  SlowHost host;
  settings->registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE, &SlowHost::onFrame, &host);
  session->setTargetScreen(kMainDisplay);
  session->startCapture();
  ASSERT_TRUE(vumo::test::waitUntil([&] { return host.inside.load(); }));
  session->unInitCaptureSession();
  // Once released, the host may free what its callbacks use.
  EXPECT_FALSE(host.inside);
  const int calls = host.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(host.calls, calls);
}

TEST_F(CaptureSessionTest, OperationsBeforeInitChangeNothing) {
  const auto fresh = VumoCaptureSession::initWithSettings(settings);
  EXPECT_FALSE(fresh->setTargetScreen(kMainDisplay));
  EXPECT_FALSE(fresh->setTargetWindow(1));
  EXPECT_FALSE(fresh->setTargetRect(kMainDisplay, 0, 0, 10, 10));
  EXPECT_FALSE(fresh->setExtraWindows(nullptr, 0, true));
  EXPECT_FALSE(fresh->isCapture());
  fresh->setFPS(30);
  fresh->startCapture();
  drainTaskQueue(fresh);
  EXPECT_EQ(fresh->fps(), 0);
  EXPECT_EQ(fresh->captureSource(), VumoCaptureSession::kCaptureSourceScreen);
  EXPECT_EQ(fresh->format(), VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA);
  fresh->unInitCaptureSession();
}

}  // namespace
