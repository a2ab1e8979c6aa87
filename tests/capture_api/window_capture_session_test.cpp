// The window capture session on the simulated platform: tick rate and generations, the snapshot each mode
// takes, crop, scaling, the captured area, the frames the delegate receives, and list changes while
// capturing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/pixel_buffer/pixel_buffer.h"
#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowCaptureSessionDelegate.h"
#include "screencapture/window/VumoWindowManager.h"
#include "vumo_screencapture_types.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;
using vumo::test::waitUntil;

namespace {

constexpr uint32_t kDisplay = 1;
constexpr uint32_t kDesktop = 0xff204060u;
constexpr uint32_t kRed = 0xffcc3322u;
constexpr uint32_t kGreen = 0xff22cc33u;
constexpr uint32_t kBlue = 0xff3322ccu;

struct Frame {
  int width = 0;
  int height = 0;
  size_t bytesPerRow = 0;
  size_t dataSize = 0;
  uint32_t windowId = 0;
  uint64_t recordTime = 0;
  std::chrono::steady_clock::time_point arrived;
  std::vector<uint8_t> bytes;

  uint32_t pixel(int x, int y) const {
    uint32_t p;
    std::memcpy(&p, bytes.data() + static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(x) * 4, 4);
    return p;
  }
};

struct RectRecorder {
  std::vector<vumo_screencapture_rect> all() const {
    std::lock_guard<std::mutex> guard(mutex);
    return rects;
  }
  vumo_screencapture_rect back() const { return all().back(); }
  bool empty() const { return all().empty(); }
  size_t size() const { return all().size(); }

  mutable std::mutex mutex;
  std::vector<vumo_screencapture_rect> rects;
};

void onRect(vumo_screencapture_rect rect, void* data) {
  auto* recorder = static_cast<RectRecorder*>(data);
  std::lock_guard<std::mutex> guard(recorder->mutex);
  recorder->rects.push_back(rect);
}

// Copies every frame whole: reading all dataSize bytes is what a host does, and ASan checks it.
class RecordingDelegate : public VumoWindowCaptureSessionDelegate {
 public:
  void onCapturedWindowImage(vumo::capture::PixelBuffer& buffer, uint32_t windowID, uint64_t recordTime) override {
    Frame f;
    f.width = static_cast<int>(buffer.width());
    f.height = static_cast<int>(buffer.height());
    f.bytesPerRow = buffer.bytesPerRow();
    f.dataSize = buffer.dataSize();
    f.windowId = windowID;
    f.recordTime = recordTime;
    f.arrived = std::chrono::steady_clock::now();
    const PixelBufferReadLock lock(buffer);
    const auto* data = static_cast<const uint8_t*>(lock.data());
    f.bytes.assign(data, data + f.dataSize);
    std::lock_guard<std::mutex> guard(mutex_);
    frames_.push_back(std::move(f));
  }
  void onCapturedAreaChange(vumo_screencapture_rect rect) override { onRect(rect, &rects); }
  void captureSessionRuntimeErrorOccur() override { ++errors; }

  std::vector<Frame> frames() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return frames_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return frames_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    frames_.clear();
  }
  std::atomic<int> errors{0};
  RectRecorder rects;

 private:
  mutable std::mutex mutex_;
  std::vector<Frame> frames_;
};

class WindowCaptureSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = SimPlatform::create();
    sim->addDisplay(Monitor{kDisplay, Rect(0, 0, 1920, 1080), true, 1.0});
    sim->setDesktopColor(kDesktop);
    Platform::install(sim);
    settings = std::make_shared<VumoCaptureSettings>();
    session = VumoWindowCaptureSession::initWithSettings(settings, sim);
    session->setDelegate(delegate);
  }
  void TearDown() override {
    session->stopCapture();
    session.reset();
    mainQueue()->waitForQueued();
    Platform::install(nullptr);
  }

  uint32_t addWindow(const Rect& bounds, uint32_t color, int32_t pid = 300, double scale = 1.0) {
    SimWindow w;
    w.name = "Document";
    w.ownerName = "Editor";
    w.ownerPid = pid;
    w.bounds = bounds;
    w.color = color;
    w.scale = scale;
    // Window tracking finds a window's application through its pid.
    if (!sim->application(pid)) {
      vumo::capture::sim::SimApplication app;
      app.pid = pid;
      app.localizedName = "Editor";
      sim->addApplication(app);
    }
    return sim->addWindow(w);
  }

  // Captures until `count` frames arrived (and `alsoUntil` holds), then stops and lets the hand-offs finish.
  // Reports still queued for the main queue when the capture stops are dropped, so wait for them here.
  std::vector<Frame> capture(size_t count = 1, const std::function<bool()>& alsoUntil = {}) {
    delegate->clear();
    session->startCapture();
    const bool arrived =
        waitUntil([&] { return delegate->count() >= count && (!alsoUntil || alsoUntil()); });
    session->stopCapture();
    session->captureQueue()->waitForQueued();
    session->imageQueue()->waitForQueued();
    EXPECT_TRUE(arrived) << "frames: " << delegate->count();
    return delegate->frames();
  }
  // Settings go through the capture queue (the list calls do not); wait until they apply.
  void settle() { session->captureQueue()->waitForQueued(); }

  std::shared_ptr<SimPlatform> sim;
  std::shared_ptr<VumoCaptureSettings> settings;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<VumoWindowCaptureSession> session;
  RectRecorder &rects = delegate->rects;
};

TEST_F(WindowCaptureSessionTest, TicksRunAtTheRequestedRatePlusOneAndSlowRatesAtSeventeen) {
  const uint32_t w = addWindow(Rect(100, 100, 64, 48), kRed);
  struct Case {
    std::optional<int32_t> fps;
    double expected;
  };
  for (const Case& c : {Case{30, 31}, Case{std::nullopt, 17}, Case{3, 17}, Case{4, 5}}) {
    session = VumoWindowCaptureSession::initWithSettings(settings, sim);
    session->setDelegate(delegate);
    session->setTargetWindow(w);
    if (c.fps) session->setFps(*c.fps);
    // Enough frames for about a second of ticks.
    const auto frames = capture(static_cast<size_t>(c.expected) + 1);
    const double seconds =
        std::chrono::duration<double>(frames.back().arrived - frames.front().arrived).count();
    const double rate = (frames.size() - 1) / seconds;
    // A loaded machine only slows ticks down; it never makes them come faster.
    EXPECT_LT(rate, c.expected * 1.1) << "fps " << c.fps.value_or(-1);
    EXPECT_GT(rate, c.expected * 0.5) << "fps " << c.fps.value_or(-1);
  }
}

// Making a frame takes most of a tick here: that time comes off the next delay, so the rate holds. Were it
// added to the delay, ticks would come about 160 ms apart instead of 91.
TEST_F(WindowCaptureSessionTest, TheTimeAFrameTakesComesOffTheNextDelay) {
  const uint32_t w = addWindow(Rect(100, 100, 64, 48), kRed);
  sim->updateWindow(w, [](SimWindow& window) { window.snapshotTime = std::chrono::milliseconds(70); });
  session->setTargetWindow(w);
  session->setFps(10);
  const auto frames = capture(12);
  std::vector<double> gaps;
  for (size_t i = 1; i < frames.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(frames[i].arrived - frames[i - 1].arrived).count());
  }
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  // The median: a loaded machine may stretch a few gaps, not most of them.
  EXPECT_LT(gaps[gaps.size() / 2], 125.0);
  EXPECT_GT(gaps[gaps.size() / 2], 80.0);
}

// Still frames report the captured area once; a move reports it again, once.
TEST_F(WindowCaptureSessionTest, TheCapturedAreaIsReportedOnlyWhenItChanges) {
  const uint32_t w = addWindow(Rect(100, 100, 64, 48), kRed);
  session->setTargetWindow(w);
  session->setFps(30);
  delegate->clear();
  session->startCapture();
  ASSERT_TRUE(waitUntil([&] { return delegate->count() >= 6; }));
  mainQueue()->waitForQueued();
  EXPECT_EQ(rects.size(), 1u);
  sim->updateWindow(w, [](SimWindow& window) { window.bounds.origin.x = 300; });
  ASSERT_TRUE(waitUntil([&] { return rects.size() >= 2; }));
  const size_t frames = delegate->count();
  ASSERT_TRUE(waitUntil([&] { return delegate->count() >= frames + 6; }));
  mainQueue()->waitForQueued();
  EXPECT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects.back().left, 300);
}

TEST_F(WindowCaptureSessionTest, StartStopStartLeavesOneTickChainAndIsRunningFollowsAtOnce) {
  const uint32_t w = addWindow(Rect(100, 100, 64, 48), kRed);
  session->setTargetWindow(w);
  session->setFps(30);
  session->startCapture();
  EXPECT_TRUE(session->isRunning());
  session->stopCapture();
  EXPECT_FALSE(session->isRunning());
  session->startCapture();
  EXPECT_TRUE(session->isRunning());
  ASSERT_TRUE(waitUntil([&] { return delegate->count() >= 32; }));
  session->stopCapture();
  const auto frames = delegate->frames();
  const double seconds = std::chrono::duration<double>(frames.back().arrived - frames.front().arrived).count();
  // Two chains would deliver twice the rate.
  EXPECT_LT((frames.size() - 1) / seconds, 31 * 1.1);
  // The chain ends with the stop.
  session->captureQueue()->waitForQueued();
  session->imageQueue()->waitForQueued();
  const size_t after = delegate->count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(delegate->count(), after);
}

TEST_F(WindowCaptureSessionTest, CropIsClippedToTheWindowAndTheReportedAreaIsTheCropLimitedToTheWindowSize) {
  const uint32_t w = addWindow(Rect(100, 100, 400, 300), kRed);
  struct Case {
    Rect crop;
    int width, height;  // 0: no frame
    vumo_screencapture_rect reported;
  };
  const Case cases[] = {
      {Rect(0, 0, 0, 50), 400, 300, {100, 100, 500, 400}},
      {Rect(10, 10, 50, 0), 400, 300, {100, 100, 500, 400}},
      {Rect(10, 10, -50, 40), 400, 300, {100, 100, 500, 400}},
      {Rect(10, 20, 100, 50), 100, 50, {110, 120, 210, 170}},
      {Rect(50, 40, 1000, 1000), 350, 260, {150, 140, 550, 440}},
      {Rect(-20, -30, 100, 100), 80, 70, {80, 70, 180, 170}},
      {Rect(390, 290, 100, 100), 10, 10, {490, 390, 590, 490}},
  };
  for (const Case& c : cases) {
    const size_t reports = rects.size();
    session->setTargetWindow(w);  // clears the crop and the reported area
    session->setTargetWindowRectLeft(c.crop.x(), c.crop.y(), c.crop.width(), c.crop.height());
    const auto frames = capture(1, [&] { return rects.size() > reports; });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].width, c.width) << c.crop.x() << "," << c.crop.y();
    EXPECT_EQ(frames[0].height, c.height);
    EXPECT_EQ(frames[0].bytesPerRow, static_cast<size_t>(c.width) * 4);
    EXPECT_EQ(frames[0].dataSize, frames[0].bytesPerRow * c.height);
    EXPECT_EQ(frames[0].pixel(c.width - 1, c.height - 1), kRed);
    ASSERT_GT(rects.size(), reports);
    EXPECT_EQ(rects.back().left, c.reported.left);
    EXPECT_EQ(rects.back().top, c.reported.top);
    EXPECT_EQ(rects.back().right, c.reported.right);
    EXPECT_EQ(rects.back().bottom, c.reported.bottom);
  }
}

TEST_F(WindowCaptureSessionTest, CropOutsideTheWindowOrOverflowingGivesNoFrameButReportsItsArea) {
  const uint32_t w = addWindow(Rect(100, 100, 400, 300), kRed);
  struct Case {
    Rect crop;
    int32_t left, right;
  };
  const Case cases[] = {{Rect(500, 500, 10, 10), 600, 610},
                        {Rect(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX), INT_MAX, INT_MAX},
                        {Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), INT_MIN + 100, INT_MIN + 500}};
  for (const Case& c : cases) {
    const size_t reports = rects.size();
    session->setTargetWindow(w);
    session->setTargetWindowRectLeft(c.crop.x(), c.crop.y(), c.crop.width(), c.crop.height());
    delegate->clear();
    session->startCapture();
    ASSERT_TRUE(waitUntil([&] { return rects.size() > reports; }));
    session->stopCapture();
    settle();
    session->imageQueue()->waitForQueued();
    EXPECT_EQ(delegate->count(), 0u) << c.crop.x();
    // Edges past int32 are clamped to it.
    EXPECT_EQ(rects.back().left, c.left);
    EXPECT_EQ(rects.back().right, c.right);
  }
}

TEST_F(WindowCaptureSessionTest, CropOfAWindowTwiceItsPointSizeIsTakenInPoints) {
  const uint32_t w = addWindow(Rect(100, 100, 200, 100), kRed, 300, 2.0);
  session->setTargetWindow(w);
  session->setTargetWindowRectLeft(10, 10, 50, 20);
  const auto frames = capture(1);
  EXPECT_EQ(frames[0].width, 100);
  EXPECT_EQ(frames[0].height, 40);
}

TEST_F(WindowCaptureSessionTest, ScalingFitsFillsOrStretchesIntoAZeroedFrame) {
  const uint32_t w = addWindow(Rect(0, 0, 1000, 1000), kRed);
  session->setTargetWindow(w);
  session->setResolutionWidth(1280, 720);

  session->setTargetWindowResolutionMode(0);
  auto f = capture(1)[0];
  ASSERT_EQ(f.width, 1280);
  ASSERT_EQ(f.height, 720);
  EXPECT_EQ(f.dataSize, 1280u * 4 * 720);
  EXPECT_EQ(f.pixel(279, 360), 0u);
  EXPECT_EQ(f.pixel(281, 0), kRed);
  EXPECT_EQ(f.pixel(998, 719), kRed);
  EXPECT_EQ(f.pixel(1001, 360), 0u);

  for (int32_t mode : {1, 2}) {
    session->setTargetWindowResolutionMode(mode);
    f = capture(1)[0];
    EXPECT_EQ(f.pixel(0, 0), kRed) << mode;
    EXPECT_EQ(f.pixel(1279, 719), kRed) << mode;
  }
}

// A square window banded green, red, blue from top to bottom, into a wide output: fill covers the output
// with the middle of the window (the bands at the ends are cut, evenly), stretch shows every band.
TEST_F(WindowCaptureSessionTest, FillCoversTheOutputWithTheMiddleAndStretchShowsEverything) {
  const uint32_t w = addWindow(Rect(0, 0, 1000, 1000), kRed);
  std::vector<uint32_t> bands(1000 * 1000);
  for (int y = 0; y < 1000; ++y) {
    std::fill_n(bands.begin() + y * 1000, 1000, y < 150 ? kGreen : y < 850 ? kRed : kBlue);
  }
  sim->updateWindow(w, [&](SimWindow& window) {
    window.content = Image::copyOf(1000, 1000, reinterpret_cast<const uint8_t*>(bands.data()), 1000 * 4);
  });
  session->setTargetWindow(w);
  session->setResolutionWidth(1280, 720);
  struct Case {
    int32_t mode;
    uint32_t top, middle, bottom;
  };
  // Fill scales by 1.28 and keeps rows 219 to 781 of the window; drawn from the top it would show green.
  for (const Case& c : {Case{1, kRed, kRed, kRed}, Case{2, kGreen, kRed, kBlue}}) {
    session->setTargetWindowResolutionMode(c.mode);
    const Frame f = capture(1)[0];
    ASSERT_EQ(f.width, 1280) << c.mode;
    ASSERT_EQ(f.height, 720) << c.mode;
    EXPECT_EQ(f.pixel(640, 2), c.top) << c.mode;
    EXPECT_EQ(f.pixel(640, 360), c.middle) << c.mode;
    EXPECT_EQ(f.pixel(640, 717), c.bottom) << c.mode;
    EXPECT_EQ(f.pixel(1, 360), kRed) << c.mode;
    EXPECT_EQ(f.pixel(1278, 360), kRed) << c.mode;
  }
}

TEST_F(WindowCaptureSessionTest, OutputSizesBelowOnePixelKeepTheFrameAndHugeOnesAreCapped) {
  const uint32_t w = addWindow(Rect(0, 0, 40, 30), kRed);
  session->setTargetWindow(w);
  session->setTargetWindowResolutionMode(2);
  struct Case {
    int32_t width, height;
    int expectedWidth, expectedHeight;
  };
  for (const Case& c : {Case{0, 500, 40, 30}, Case{-5, -5, 40, 30}, Case{1, 1, 1, 1}, Case{16384, 2, 8192, 1},
                        Case{INT_MAX, 4, 8192, 1}}) {
    session->setResolutionWidth(c.width, c.height);
    const auto f = capture(1)[0];
    EXPECT_EQ(f.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(f.height, c.expectedHeight) << c.width << "x" << c.height;
  }
}

TEST_F(WindowCaptureSessionTest, TwoTargetsAlternateInInsertionOrderWithRecordTimesAndOffset) {
  const uint32_t a = addWindow(Rect(0, 0, 40, 30), kRed);
  const uint32_t b = addWindow(Rect(100, 0, 40, 30), kGreen);
  session->setTargetWindow(b);
  settle();
  session->setExtraWindows(&a, 1, true);
  session->setTimeStampOffset(1000000);
  const auto before = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  const auto frames = capture(6);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].windowId, i % 2 == 0 ? b : a) << i;
    EXPECT_EQ(frames[i].pixel(0, 0), i % 2 == 0 ? kGreen : kRed) << i;
    EXPECT_GE(frames[i].recordTime, before + 1000000);
  }
}

TEST_F(WindowCaptureSessionTest, ScreenWithAnExcludedWindowShowsWhatLiesBeneath) {
  const uint32_t back = addWindow(Rect(100, 100, 200, 200), kGreen);
  const uint32_t front = addWindow(Rect(150, 150, 200, 200), kRed);
  session->setTargetWindow(kDisplay);
  auto f = capture(1)[0];
  ASSERT_EQ(f.width, 1920);
  EXPECT_EQ(f.pixel(200, 200), kRed);

  session->setExcludeWindows(&front, 1, true);
  f = capture(1)[0];
  EXPECT_EQ(f.pixel(200, 200), kGreen);
  EXPECT_EQ(f.pixel(320, 320), kDesktop);
  EXPECT_EQ(f.pixel(10, 10), kDesktop);

  // Thousands of ids, duplicates, unknown ones and the screen itself: the same picture.
  std::vector<uint32_t> many(10000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint32_t>(50000 + i % 5000);
  many.push_back(kDisplay);
  many.push_back(front);
  session->setExcludeWindows(many.data(), static_cast<int32_t>(many.size()), true);
  f = capture(1)[0];
  EXPECT_EQ(f.pixel(200, 200), kGreen);
  session->setExcludeWindows(&back, 1, true);
  f = capture(1)[0];
  EXPECT_EQ(f.pixel(200, 200), kDesktop);
}

TEST_F(WindowCaptureSessionTest, ModeFiveShowsOnlyTheProcessWindowsAndModeThreeTheScreenArea) {
  const uint32_t target = addWindow(Rect(100, 100, 200, 200), kGreen, 300);
  addWindow(Rect(250, 100, 100, 100), kBlue, 300);
  addWindow(Rect(150, 150, 50, 50), kRed, 400);
  session->setTargetWindow(target);

  session->setTargetWindowMode(1);
  auto f = capture(1)[0];
  EXPECT_EQ(f.pixel(60, 60), kGreen);    // covered by another process, still its own content
  EXPECT_EQ(f.pixel(160, 10), kGreen);

  session->setTargetWindowMode(3);
  f = capture(1)[0];
  EXPECT_EQ(f.pixel(60, 60), kRed);
  EXPECT_EQ(f.pixel(160, 10), kBlue);

  session->setTargetWindowMode(5);
  f = capture(1)[0];
  ASSERT_EQ(f.width, 200);
  EXPECT_EQ(f.pixel(60, 60), kGreen);    // the other process's window is left out
  EXPECT_EQ(f.pixel(160, 10), kBlue);    // the process's other window is in
}

TEST_F(WindowCaptureSessionTest, MinimisedTargetRepeatsTheLastFrameWithoutCursorAndADestroyedOneRaisesErrors) {
  const uint32_t w = addWindow(Rect(0, 0, 40, 30), kRed);
  session->setTargetWindow(w);
  session->setTargetWindowRectLeft(0, 0, 20, 10);
  ASSERT_EQ(capture(1)[0].width, 20);

  // The last frame of this run, then the window stays minimised while its picture changes.
  delegate->clear();
  session->startCapture();
  ASSERT_TRUE(waitUntil([&] { return delegate->count() >= 1; }));
  settle();
  sim->updateWindow(w, [](SimWindow& s) {
    s.minimized = true;
    s.color = kGreen;
  });
  const size_t seen = delegate->count();
  ASSERT_TRUE(waitUntil([&] { return delegate->count() >= seen + 3; }));
  session->stopCapture();
  settle();
  session->imageQueue()->waitForQueued();
  for (const Frame& f : delegate->frames()) {
    EXPECT_EQ(f.width, 20);
    EXPECT_EQ(f.pixel(5, 5), kRed);
  }

  sim->destroyWindow(w);
  delegate->clear();
  session->startCapture();
  EXPECT_TRUE(waitUntil([&] { return delegate->errors >= 3; }));
  session->stopCapture();
  settle();
  EXPECT_EQ(delegate->count(), 0u);
}

TEST_F(WindowCaptureSessionTest, AWindowWithoutPicturesFailsOncePerCaptureWhileOthersGoOn) {
  SimWindow listedOnly;
  listedOnly.name = "Terminal";
  listedOnly.ownerName = "foot";
  listedOnly.titleAndStateOnly = true;
  const uint32_t pictureless = sim->addWindow(listedOnly);
  const uint32_t shown = addWindow(Rect(0, 0, 40, 30), kRed);
  session->setTargetWindow(pictureless);
  settle();
  session->setExtraWindows(&shown, 1, true);
  session->setFps(60);
  for (int run = 1; run <= 2; ++run) {
    // Every tick frames the shown window, so a dozen frames are a dozen checks of the other.
    const auto frames = capture(12);
    EXPECT_EQ(delegate->errors.load(), run) << "once per capture, not on every tick";
    for (const Frame& f : frames) EXPECT_EQ(f.windowId, shown);
  }
}

TEST_F(WindowCaptureSessionTest, CaptureStopsItselfWhenTheTargetScreenGoes) {
  sim->addDisplay(Monitor{2, Rect(1920, 0, 640, 480), false, 1.0});
  session->setTargetWindow(2);
  const auto frames = capture(1);
  EXPECT_EQ(frames[0].width, 640);
  session->startCapture();
  sim->removeDisplay(2);
  EXPECT_TRUE(waitUntil([&] { return !session->isRunning(); }));
}

TEST_F(WindowCaptureSessionTest, UnknownTargetsGiveNothingAndListChangesFromManyThreadsAreSafe) {
  const uint32_t w = addWindow(Rect(0, 0, 40, 30), kRed);
  session->setTargetWindow(987654);
  session->setFps(60);
  session->startCapture();
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t ids[] = {w, 2000 + t, kDisplay};
        session->setExcludeWindows(ids, 3, i % 2 == 0);
        session->setExtraWindows(ids, 2, i % 2 == 0);
        session->excludeWindows();
        session->targetWindows();
      }
    });
  }
  for (auto& t : threads) t.join();
  session->setExtraWindows(&w, 1, true);
  EXPECT_TRUE(waitUntil([&] { return delegate->count() >= 2; }));
  EXPECT_EQ(delegate->errors, 0);
}

}  // namespace
