// A host frees its user data as soon as uninit (or, for frames and area reports, stop_capture) returns:
// events of every kind still queued inside the library at that moment must never reach it. The main queue
// is held up while the events pile up behind it, so that they are really queued when the call is made.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "VumoCaptureSession.h"
#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/api/ScreenCaptureImpl.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/sim_capture.h"
#include "vumo_screencapture.h"
#include "vumo_test/wait_until.h"
#include "vumo_windowthumbnail.h"

using capture_api_test::SimWorld;
using vumo::capture::Rect;
using vumo::test::waitUntil;

namespace {

constexpr int kKinds = 10;
constexpr int kProbeKind = 7;  // unused by the library: the test's own probe of the registry

// The host's user data: freed once the call returns, so that ASan reports any later use.
struct Host {
  std::array<std::atomic<int>, kKinds> calls{};
  std::atomic<int> lastFrameWidth{0};
};

// Calls counted while the test holds the library to its promise (the registry closed, or stop returned).
std::array<std::atomic<int>, kKinds> g_forbiddenCalls{};
std::atomic<bool> g_forbidden{false};

void arrived(void *userData, int kind) {
  if (g_forbidden) ++g_forbiddenCalls[kind];
  ++static_cast<Host *>(userData)->calls[kind];
}

void onError(int, void *userData) { arrived(userData, 1); }
void onMoved(uint32_t, int, int, int, int, void *userData) { arrived(userData, 2); }
void onFrame(const void *, uint32_t, const vumo_screencapture_video_frame_format *format, uint64_t, uint32_t,
             void *userData) {
  arrived(userData, 3);
  static_cast<Host *>(userData)->lastFrameWidth = format->width;
}
void onWindowFrame(const void *, uint32_t, const vumo_screencapture_video_frame_format *, uint64_t, uint32_t,
                   uint32_t, void *userData) {
  arrived(userData, 4);
}
void onPicture(int32_t, vumo_windowthumbnail_window_item *item, void *userData) {
  vumo_windowthumbnail_free_windows(item, 1);
  arrived(userData, 5);
}
void onStatus(int, uint32_t, vumo_screencapture_rect, void *userData) { arrived(userData, 6); }
void onProcessWindow(int, void *userData, vumo_screencapture_process_window_item) { arrived(userData, 8); }
void onArea(vumo_screencapture_rect, void *userData) { arrived(userData, 9); }
void onProbe() {}

class LateCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_forbidden = false;
    for (auto &count : g_forbiddenCalls) count = 0;
    vumo::capture::sim::SimApplication editor;
    editor.pid = 500;
    editor.localizedName = "Editor";
    world.sim().addApplication(editor);
    window = world.addWindow("Chat", Rect(100, 100, 320, 240));

    vumo_screencapture_init();
    vumo_screencapture_reg_capture_error_notify(&onError, host);
    vumo_screencapture_reg_captured_window_moved_notify(&onMoved, host);
    vumo_screencapture_reg_captured_frame_available_notify(&onFrame, host);
    vumo_screencapture_reg_mutiple_captured_frame_available_notify(&onWindowFrame, host);
    vumo_windowthumbnail_reg_window_status_change_notify(&onPicture, host);
    vumo_screencapture_reg_captured_window_status_change_notify(&onStatus, host);
    vumo_screencapture_reg_capture_process_window_change_notify(&onProcessWindow, host);
    vumo_screencapture_reg_captured_rect_change_notify(&onArea, host);
    settings = ScreenCaptureImpl::instance()->settings();
    settings->registerCallback(kProbeKind, &onProbe, nullptr);

    vumo_screencapture_set_fps(30);
    ASSERT_TRUE(vumo_screencapture_set_target_window(window));
    vumo_screencapture_start_capture();
    ASSERT_TRUE(waitUntil([&] { return host->calls[4] > 0 && host->calls[9] > 0; }));
  }
  void TearDown() override {
    g_forbidden = false;
    vumo_screencapture_uninit();
    vumo::capture::mainQueue()->waitForQueued();
    delete host;
  }

  // Holds the queue until release() says so.
  static void hold(vumo::capture::SerialQueue &queue, std::function<bool()> release) {
    std::atomic<bool> held{false};
    queue.async([&held, release = std::move(release)] {
      held = true;
      waitUntil(release);
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
  }
  static void holdMainQueue(std::function<bool()> release) { hold(*vumo::capture::mainQueue(), std::move(release)); }

  // While the main queue is held: the target grows, so a frame of the new width comes on the image queue,
  // and the area report made in the same tick waits behind the hold.
  void queueAnAreaReport() {
    world.sim().updateWindow(window, [](vumo::capture::sim::SimWindow &w) { w.bounds = Rect(100, 100, 400, 240); });
    ASSERT_TRUE(waitUntil([&] { return host->lastFrameWidth == 400; }));
  }

  SimWorld world;
  Host *host = new Host;
  uint32_t window = 0;
  std::shared_ptr<VumoCaptureSettings> settings;
};

TEST_F(LateCallbacksTest, NoKindReachesTheHostOnceUninitHasClosedTheRegistry) {
  // Released once uninit has closed the registry: what runs after that must find nothing to call.
  std::atomic<bool> closed{false};
  holdMainQueue([&] {
    closed = !settings->deliver<void (*)()>(kProbeKind, [](auto, void *) {});
    if (closed) g_forbidden = true;
    return closed.load();
  });
  queueAnAreaReport();
  const auto manager = capture_api_test::librarySession()->windowCaptureSession()->windowManager();
  ASSERT_NE(manager, nullptr);
  const auto item = manager->getOnScreenWindowInfoWithWindowId(window);
  ASSERT_NE(item, nullptr);
  manager->notifyWindowMoveChangeItem(*item);
  manager->notifyWindowStatusChange(5, *item);
  manager->notifyCaptureProcessWindowChange(*item);
  manager->notifyWindowPicture(*item, true);
  EXPECT_FALSE(manager->checkScreenIsValid(0xdead));  // a display gone: error 3 on the main queue

  vumo_screencapture_uninit();
  EXPECT_TRUE(closed) << "uninit returned with the registry still open";
  // The host lets go of its data at once; a late call reads freed memory (ASan) and is counted.
  g_forbidden = true;
  delete host;
  host = new Host;
  vumo::capture::mainQueue()->waitForQueued();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  for (const int kind : {1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_EQ(g_forbiddenCalls[kind], 0) << "kind " << kind;
}

TEST_F(LateCallbacksTest, FramesAndAreaReportsEndWhenStopReturnsAndComeBackWithStart) {
  std::atomic<bool> stopped{false};
  std::atomic<bool> checked{false};
  holdMainQueue([&] { return stopped.load(); });
  queueAnAreaReport();
  // The path itself stops later: until then its ticks go on making frames.
  hold(*capture_api_test::librarySession()->mainTaskQueue(), [&] { return checked.load(); });

  vumo_screencapture_stop_capture();
  g_forbidden = true;
  stopped = true;
  vumo::capture::mainQueue()->waitForQueued();
  const auto path = capture_api_test::librarySession()->windowCaptureSession();
  const uint32_t ticks = path->captureCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a few more ticks at 30 fps
  path->imageQueue()->waitForQueued();
  EXPECT_EQ(path->captureCount(), ticks) << "the path stopped before the check";
  checked = true;
  capture_api_test::drainTaskQueue();
  path->captureQueue()->waitForQueued();
  path->imageQueue()->waitForQueued();
  vumo::capture::mainQueue()->waitForQueued();
  for (const int kind : {3, 4, 9}) EXPECT_EQ(g_forbiddenCalls[kind], 0) << "kind " << kind;

  g_forbidden = false;
  const int frames = host->calls[4];
  vumo_screencapture_start_capture();
  EXPECT_TRUE(waitUntil([&] { return host->calls[4] > frames; }));
}

}  // namespace
