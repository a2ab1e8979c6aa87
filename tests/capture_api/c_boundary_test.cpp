// The C boundary: exceptions of the layer below (no memory, a thread that cannot start) and of the host's
// own callbacks stop at the exported function or the trampoline, which answers as for bad input; and
// uninit called from inside a frame or an error callback neither deadlocks nor crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "VumoCaptureSession.h"
#include "capture/platform.h"
#include "support/sim_capture.h"
#include "vumo_screencapture.h"
#include "vumo_test/wait_until.h"

using namespace capture_api_test;
using vumo::capture::Platform;
using vumo::test::waitUntil;

namespace {

// The simulated platform, except that every service (or only the one named by `failingService`) throws
// while `failure` is set.
class ThrowingPlatform : public Platform {
 public:
  explicit ThrowingPlatform(std::shared_ptr<Platform> inner) : inner_(std::move(inner)) {}

  std::function<void()> failure;
  std::string failingService;

  vumo::capture::DisplayService &displays() override { return pass("displays", inner_->displays()); }
  vumo::capture::WindowListService &windowList() override { return pass("windowList", inner_->windowList()); }
  vumo::capture::WindowImageService &windowImages() override {
    return pass("windowImages", inner_->windowImages());
  }
  vumo::capture::CursorService &cursor() override { return pass("cursor", inner_->cursor()); }
  vumo::capture::AccessibilityService &accessibility() override {
    return pass("accessibility", inner_->accessibility());
  }
  vumo::capture::WorkspaceService &workspace() override { return pass("workspace", inner_->workspace()); }

 private:
  template <typename Service>
  Service &pass(const char *name, Service &service) {
    if (failure && (failingService.empty() || failingService == name)) failure();
    return service;
  }
  std::shared_ptr<Platform> inner_;
};

// The calls whose work reaches the platform on the caller's thread; each answers as for bad input.
void callWhatReachesThePlatform() {
  EXPECT_FALSE(vumo_screencapture_set_target_window(0));  // 0: the main display, looked up here
  uint32_t screens = 7;
  EXPECT_EQ(vumo_screencapture_enum_screen_list(&screens), nullptr);
  EXPECT_EQ(screens, 0u);
  int windows = 7;
  vumo_screencapture_window_item *list = vumo_screencapture_enum_window_list(0, &windows);
  // Without a session the list is empty; with one the window list throws.
  if (list) {
    EXPECT_EQ(windows, 0);
  }
  vumo_screencapture_free_window_list(list);
  vumo_screencapture_rect rect{1, 2, 3, 4};
  EXPECT_TRUE(vumo_screencapture_get_window_rect(5, &rect));
  EXPECT_EQ(rect.right, 0);
  vumo_screencapture_start_capture();
  EXPECT_FALSE(vumo_screencapture_is_capturing());

  int32_t thumbnails = 7;
  vumo_windowthumbnail_window_item *items = vumo_windowthumbnail_find_windows(&thumbnails);
  if (items) {
    EXPECT_EQ(thumbnails, 0);
  }
  vumo_windowthumbnail_free_windows(items, thumbnails);
  EXPECT_FALSE(vumo_windowthumbnail_register(kMainDisplay));
  EXPECT_FALSE(vumo_windowthumbnail_window_checkStatus(kMainDisplay));
  EXPECT_FALSE(vumo_windowthumbnail_show_source_window(kMainDisplay, 1));
}

TEST(CBoundary, ExceptionsOfTheLayerBelowStopAtTheExportedFunction) {
  SimWorld world;
  const auto platform = std::make_shared<ThrowingPlatform>(Platform::current());
  Platform::install(platform);
  const std::function<void()> failures[] = {
      [] { throw std::bad_alloc(); },
      [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                   "thread could not start"); },
      [] { throw 42; },
  };
  for (const auto &failure : failures) {
    platform->failure = failure;
    callWhatReachesThePlatform();
    vumo_screencapture_init();  // looks up the main display
    callWhatReachesThePlatform();
    vumo_screencapture_uninit();
    // Once the platform works again, so does the library.
    platform->failure = nullptr;
    vumo_screencapture_init();
    uint32_t screens = 0;
    vumo_screencapture_screen_item *list = vumo_screencapture_enum_screen_list(&screens);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screens, 1u);
    vumo_screencapture_free_screen_list(list);
    platform->failure = failure;
    callWhatReachesThePlatform();
    platform->failure = nullptr;
    vumo_screencapture_uninit();
  }
}

// The icon lookup runs while the records are filled: a throw there must free the records built so far
// (the leak check of the sanitizer build sees any that stay).
TEST(CBoundary, AListBeingBuiltWhenTheLayerBelowThrowsIsFreed) {
  SimWorld world;
  world.addWindow("First", vumo::capture::Rect(100, 100, 400, 300));
  world.addWindow("Second", vumo::capture::Rect(600, 100, 400, 300));
  const auto platform = std::make_shared<ThrowingPlatform>(Platform::current());
  Platform::install(platform);
  vumo_screencapture_init();
  platform->failingService = "workspace";
  platform->failure = [] { throw std::bad_alloc(); };
  int windows = 7;
  EXPECT_EQ(vumo_screencapture_enum_window_list(0, &windows), nullptr);
  EXPECT_EQ(windows, 0);
  int32_t thumbnails = 7;
  EXPECT_EQ(vumo_windowthumbnail_find_windows(&thumbnails), nullptr);
  platform->failure = nullptr;
  vumo_windowthumbnail_window_item *items = vumo_windowthumbnail_find_windows(&thumbnails);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(thumbnails, 3) << "the screen and both windows";
  vumo_windowthumbnail_free_windows(items, thumbnails);
  vumo_screencapture_uninit();
}

struct ThrowingHost {
  std::atomic<int> frames{0};
  std::atomic<int> errors{0};
  static void onFrame(const void *, uint32_t, const vumo_screencapture_video_frame_format *, uint64_t, uint32_t,
                      void *userData) {
    ++static_cast<ThrowingHost *>(userData)->frames;
    throw std::runtime_error("host frame callback");
  }
  static void onError(int, void *userData) {
    ++static_cast<ThrowingHost *>(userData)->errors;
    throw std::bad_alloc();
  }
};

TEST(CBoundary, WhatAHostCallbackThrowsStopsAtTheTrampolineAndCaptureGoesOn) {
  SimWorld world;
  ThrowingHost host;
  vumo_screencapture_init();
  vumo_screencapture_reg_capture_error_notify(&ThrowingHost::onError, &host);
  vumo_screencapture_reg_captured_frame_available_notify(&ThrowingHost::onFrame, &host);
  vumo_screencapture_start_capture();  // no target: the error callback runs on this thread
  EXPECT_EQ(host.errors, 1);
  vumo_screencapture_set_fps(60);
  ASSERT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
  vumo_screencapture_start_capture();
  EXPECT_TRUE(waitUntil([&] { return host.frames >= 3; }));
  vumo_screencapture_uninit();
}

// Calls uninit from inside its first callback and notes that it returned.
struct UninitInsideHost {
  std::atomic<bool> called{false};
  std::atomic<bool> returned{false};
  void uninitOnce() {
    if (called.exchange(true)) return;
    vumo_screencapture_uninit();
    returned = true;
  }
  static void onFrame(const void *, uint32_t, const vumo_screencapture_video_frame_format *, uint64_t, uint32_t,
                      void *userData) {
    static_cast<UninitInsideHost *>(userData)->uninitOnce();
  }
  static void onError(int, void *userData) { static_cast<UninitInsideHost *>(userData)->uninitOnce(); }
};

TEST(CBoundary, UninitFromInsideAFrameOrAnErrorCallbackReturnsAndReleasesTheSession) {
  enum class Event { Frame, ErrorOnCallersThread, ErrorOnCaptureThread };
  for (const Event event : {Event::Frame, Event::ErrorOnCallersThread, Event::ErrorOnCaptureThread}) {
    SCOPED_TRACE(static_cast<int>(event));
    SimWorld world;
    UninitInsideHost host;
    vumo_screencapture_init();
    vumo_screencapture_reg_capture_error_notify(&UninitInsideHost::onError, &host);
    if (event == Event::Frame) {
      vumo_screencapture_reg_captured_frame_available_notify(&UninitInsideHost::onFrame, &host);
    }
    if (event != Event::ErrorOnCallersThread) {
      ASSERT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
    }
    if (event == Event::ErrorOnCaptureThread) world.sim().setDisplayImageFails(kMainDisplay, true);
    vumo_screencapture_start_capture();
    ASSERT_TRUE(waitUntil([&] { return host.returned.load(); })) << "uninit inside the callback did not return";
    EXPECT_EQ(librarySession(), nullptr);
    EXPECT_FALSE(vumo_screencapture_is_capturing());
  }
}

}  // namespace
