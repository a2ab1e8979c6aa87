// A host that calls the session's setters in a loop from many threads, while capturing: the work they
// leave on the library's queues stays bounded and the last request still takes effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "VumoCaptureSession.h"
#include "VumoCaptureSettings.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pipeline/screen_input.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "support/setter_flood.h"
#include "support/sim_capture.h"
#include "vumo_test/wait_until.h"

using namespace capture_api_test;
using vumo::capture::Rect;

namespace {

// The session's setters that leave work on its task queue, and the window path's settings on its capture
// queue (its start or stop counts as one).
constexpr size_t kSessionSettings = 9;
constexpr size_t kWindowPathSettings = 7;

TEST(SetterFloodTest, EightThreadsOfSettersLeaveBoundedWorkAndTheLastRequestWins) {
  SimWorld world;
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  auto session = VumoCaptureSession::initWithSettings(std::make_shared<VumoCaptureSettings>());
  session->initCaptureSession();
  session->setTargetScreen(kMainDisplay);
  session->startCapture();
  drainTaskQueue(session);

  const auto setters = capture_api_test::floodingSetters(session, window);
  const auto sessionQueue = session->mainTaskQueue();
  const auto windowQueue = session->windowCaptureSession()->captureQueue();
  std::atomic<bool> flooding{true};
  size_t mostOnSessionQueue = 0;
  size_t mostOnWindowQueue = 0;
  std::thread sampler([&] {
    while (flooding.load()) {
      mostOnSessionQueue = std::max(mostOnSessionQueue, sessionQueue->pendingCount());
      mostOnWindowQueue = std::max(mostOnWindowQueue, windowQueue->pendingCount());
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> hosts;
  for (int t = 0; t < 8; ++t) {
    hosts.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) setters[static_cast<size_t>(i + t) % setters.size()](i);
    });
  }
  for (std::thread& host : hosts) host.join();
  flooding = false;
  sampler.join();

  // The last request of the flood, then one after it: both take effect.
  session->setFPS(24);
  session->setTargetRect(kMainDisplay, 0, 0, 320, 240);
  const Rect expectedCrop(0, 1080 - 240, 320, 240);
  EXPECT_TRUE(vumo::test::waitUntil([&] {
    const auto input = session->captureScreenInput()->settings();
    return input.cropRect == expectedCrop && input.minFrameDuration.timescale == 24 &&
           session->screenCaptureSession()->isRunning() && !session->windowCaptureSession()->isRunning();
  }));
  EXPECT_LE(mostOnSessionQueue, kSessionSettings);
  // Its settings (a start or stop among them) and the next tick.
  EXPECT_LE(mostOnWindowQueue, kWindowPathSettings + 1);
  RecordProperty("most_on_session_queue", static_cast<int>(mostOnSessionQueue));
  RecordProperty("most_on_window_queue", static_cast<int>(mostOnWindowQueue));
  session->unInitCaptureSession();
}

}  // namespace
