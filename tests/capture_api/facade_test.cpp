// The object-style facade on the simulated platform: its delegate receives the library's events through
// the bridges, on the queues they promise.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "VumoCaptureSession.h"
#include "VumoScreenCapture.h"
#include "capture/dispatch/main_queue.h"
#include "capture/dispatch/serial_queue.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/sim_capture.h"
#include "vumo_screencapture.h"
#include "vumo_test/wait_until.h"

using namespace capture_api_test;
using vumo::capture::Monitor;
using vumo::capture::Rect;

namespace {

std::thread::id mainQueueThread() {
  std::promise<std::thread::id> id;
  vumo::capture::mainQueue()->async([&] { id.set_value(std::this_thread::get_id()); });
  return id.get_future().get();
}

// Waits for work already posted to the main queue.
void drainMainQueue() { mainQueueThread(); }

// Implements only the error method, like a host that cares for nothing else.
class ErrorOnlyDelegate : public VumoScreenCaptureDelegate {
 public:
  void onCaptureError(int errorCode) override {
    std::lock_guard<std::mutex> lock(mutex);
    codes.push_back(errorCode);
    threads.push_back(std::this_thread::get_id());
    arrived.notify_all();
  }
  bool waitForError() {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(30), [this] { return !codes.empty(); });
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> codes;
  std::vector<std::thread::id> threads;
};

// Records every event it can receive.
class RecordingDelegate : public VumoScreenCaptureDelegate {
 public:
  void onCaptureFrameAvalilable(const void *, int length, uint64_t referenceTime, int scale,
                                const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &format) override {
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back({length, referenceTime, scale, 0, format ? *format : VumoScreenCaptureVideoCaptureFormatModel()});
  }
  void onCaptureFrameAvalilable(const void *, int length, uint64_t referenceTime, int scale, uint32_t windowID,
                                const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &format) override {
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(
        {length, referenceTime, scale, windowID, format ? *format : VumoScreenCaptureVideoCaptureFormatModel()});
  }
  void onCaptureWindowStatusChangeStatus(int status, uint32_t handle, VumoScreenCaptureRect rect) override {
    std::lock_guard<std::mutex> lock(mutex);
    statuses.push_back({status, handle, rect, std::this_thread::get_id()});
  }
  void onCaptureProcessWindowChangeStatus(int code,
                                          const std::shared_ptr<VumoScreenCaptureWindowModel> &window) override {
    std::lock_guard<std::mutex> lock(mutex);
    processWindows.push_back({code, window ? *window : VumoScreenCaptureWindowModel(), std::this_thread::get_id()});
  }

  struct Frame {
    int length;
    uint64_t referenceTime;
    int scale;
    uint32_t windowID;
    VumoScreenCaptureVideoCaptureFormatModel format;
  };
  struct Status {
    int status;
    uint32_t handle;
    VumoScreenCaptureRect rect;
    std::thread::id thread;
  };
  struct ProcessWindow {
    int code;
    VumoScreenCaptureWindowModel window;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Frame> frames;
  std::vector<Status> statuses;
  std::vector<ProcessWindow> processWindows;
};

class FacadeTest : public ::testing::Test {
 protected:
  void TearDown() override { facade->setDelegate(nullptr); }

  SimWorld world;
  const std::shared_ptr<VumoScreenCapture> &facade = VumoScreenCapture::sharedInstance();
};

TEST_F(FacadeTest, ErrorOnlyDelegateReceivesNoTargetOnTheMainQueue) {
  const auto delegate = std::make_shared<ErrorOnlyDelegate>();
  facade->setDelegate(delegate);
  facade->initSDK();
  facade->startCapture();
  ASSERT_TRUE(delegate->waitForError());
  EXPECT_EQ(delegate->codes, std::vector<int>{VUMO_SCREENCAPTURE_ERROR_NO_TARGET});
  EXPECT_EQ(delegate->threads[0], mainQueueThread());
  facade->uninitSDK();

  // The forwarding survives a re-initialisation of the library.
  facade->initSDK();
  facade->startCapture();
  drainMainQueue();
  EXPECT_EQ(delegate->codes.size(), 2u);
}

TEST_F(FacadeTest, WindowRectIsOriginAndSize) {
  const uint32_t id = world.addWindow("Chat", Rect(10, 20, 100, 200));
  facade->initSDK();
  const VumoScreenCaptureRect rect = facade->getWindowRect(id);
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 20);
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.height, 200);
}

TEST_F(FacadeTest, ScreensAreListedAsModelsInListOrder) {
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(1920, 0, 1280, 1024), false, 1.0});
  const auto screens = facade->enumScreenList();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]->name(), kMainDisplay);
  EXPECT_TRUE(screens[0]->isPrimary());
  EXPECT_EQ(screens[1]->name(), kSecondDisplay);
  EXPECT_FALSE(screens[1]->isPrimary());
}

TEST_F(FacadeTest, ExcludedWindowsReachTheWindowManagerAndAnEmptyListChangesNothing) {
  facade->initSDK();
  const auto manager = librarySession()->windowCaptureSession()->windowManager();
  facade->setExcludedWindows({});
  EXPECT_TRUE(manager->excludeWindows().empty());
  facade->setExcludedWindows({7, 9});
  EXPECT_EQ(manager->excludeWindows(), (std::vector<uint32_t>{7, 9}));
  facade->setExtraWindows({});
  facade->setExtraWindows({kMainDisplay});
  EXPECT_EQ(librarySession()->windowCaptureSession()->targetWindows(), std::vector<uint32_t>{kMainDisplay});
}

TEST_F(FacadeTest, FramesReachTheDelegateOnTheDeliveringThreadWithTheirFormat) {
  const auto delegate = std::make_shared<RecordingDelegate>();
  facade->setDelegate(delegate);
  facade->initSDK();
  vumo_screencapture_video_frame_format format{};
  format.width = 640;
  format.height = 360;
  format.strides[0] = 2560;
  format.strides[1] = 99;
  const uint8_t pixels[4] = {};
  void *self = facade.get();
  vumo_screencapture_captured_frame_available_notify(pixels, 921600, &format, 1234, 1000, self);
  vumo_screencapture_mutiple_captured_frame_available_notify(pixels, 921600, &format, 1235, 1000, 42, self);
  ASSERT_EQ(delegate->frames.size(), 2u);
  EXPECT_EQ(delegate->frames[0].length, 921600);
  EXPECT_EQ(delegate->frames[0].referenceTime, 1234u);
  EXPECT_EQ(delegate->frames[0].scale, 1000);
  EXPECT_EQ(delegate->frames[0].format.width(), 640);
  EXPECT_EQ(delegate->frames[0].format.height(), 360);
  EXPECT_EQ(delegate->frames[0].format.strides(), std::vector<int>{2560});
  EXPECT_EQ(delegate->frames[1].windowID, 42u);
}

TEST_F(FacadeTest, StatusAndProcessWindowEventsArriveOnTheMainQueue) {
  const auto delegate = std::make_shared<RecordingDelegate>();
  facade->setDelegate(delegate);
  void *self = facade.get();
  vumo_screencapture_captured_window_status_change_notify(8, 77, vumo_screencapture_rect{10, 20, 110, 220}, self);
  vumo_screencapture_process_window_item item{};
  std::strcpy(item.title, "Slide Show \xe2\x80\x94 1");
  item.handle = 88;
  vumo_screencapture_capture_process_window_change_notify(4, self, item);
  drainMainQueue();

  const std::thread::id mainThread = mainQueueThread();
  ASSERT_EQ(delegate->statuses.size(), 1u);
  EXPECT_EQ(delegate->statuses[0].status, 8);
  EXPECT_EQ(delegate->statuses[0].handle, 77u);
  EXPECT_EQ(delegate->statuses[0].rect.x, 10);
  EXPECT_EQ(delegate->statuses[0].rect.y, 20);
  EXPECT_EQ(delegate->statuses[0].rect.width, 100);
  EXPECT_EQ(delegate->statuses[0].rect.height, 200);
  EXPECT_EQ(delegate->statuses[0].thread, mainThread);
  ASSERT_EQ(delegate->processWindows.size(), 1u);
  EXPECT_EQ(delegate->processWindows[0].code, 4);
  EXPECT_EQ(delegate->processWindows[0].window.handle(), 88u);
  EXPECT_EQ(delegate->processWindows[0].window.title(), "Slide Show \xe2\x80\x94 1");
  EXPECT_EQ(delegate->processWindows[0].thread, mainThread);
}

// A host delegate that throws from every event.
class ThrowingDelegate : public VumoScreenCaptureDelegate {
 public:
  void onCaptureFrameAvalilable(const void *, int, uint64_t, int,
                                const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &) override {
    throw std::runtime_error("frame");
  }
  void onCaptureFrameAvalilable(const void *, int, uint64_t, int, uint32_t,
                                const std::shared_ptr<VumoScreenCaptureVideoCaptureFormatModel> &) override {
    throw std::bad_alloc();
  }
  void onCaptureError(int) override { throw std::runtime_error("error"); }
  void onCaptureWindowStatusChangeStatus(int, uint32_t, VumoScreenCaptureRect) override { throw 7; }
  void onCaptureProcessWindowChangeStatus(int, const std::shared_ptr<VumoScreenCaptureWindowModel> &) override {
    throw std::logic_error("process window");
  }
};

TEST_F(FacadeTest, WhatTheDelegateThrowsStopsAtTheBridgeAndTheMainQueueGoesOn) {
  facade->setDelegate(std::make_shared<ThrowingDelegate>());
  void *self = facade.get();
  const vumo_screencapture_video_frame_format format{};
  const uint8_t pixels[4] = {};
  vumo_screencapture_captured_frame_available_notify(pixels, 4, &format, 1, 1000, self);
  vumo_screencapture_mutiple_captured_frame_available_notify(pixels, 4, &format, 1, 1000, 2, self);
  vumo_screencapture_capture_error_notify(2, self);
  vumo_screencapture_captured_window_status_change_notify(1, 2, vumo_screencapture_rect{}, self);
  vumo_screencapture_capture_process_window_change_notify(4, self, vumo_screencapture_process_window_item{});
  drainMainQueue();

  const auto delegate = std::make_shared<RecordingDelegate>();
  facade->setDelegate(delegate);
  vumo_screencapture_captured_window_status_change_notify(3, 4, vumo_screencapture_rect{}, self);
  drainMainQueue();
  EXPECT_EQ(delegate->statuses.size(), 1u);
}

// Shuts the library down from inside the status event, as a host closing its share would.
class UninitOnStatusDelegate : public VumoScreenCaptureDelegate {
 public:
  void onCaptureWindowStatusChangeStatus(int, uint32_t, VumoScreenCaptureRect) override {
    VumoScreenCapture::sharedInstance()->uninitSDK();
    returned = true;
  }
  std::atomic<bool> returned{false};
};

TEST_F(FacadeTest, UninitFromInsideAStatusEventReturnsAndReleasesTheSession) {
  const auto delegate = std::make_shared<UninitOnStatusDelegate>();
  facade->setDelegate(delegate);
  facade->initSDK();
  ASSERT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
  vumo_screencapture_start_capture();
  vumo_screencapture_captured_window_status_change_notify(1, kMainDisplay, vumo_screencapture_rect{}, facade.get());
  ASSERT_TRUE(vumo::test::waitUntil([&] { return delegate->returned.load(); })) << "uninit did not return";
  EXPECT_EQ(librarySession(), nullptr);
}

TEST_F(FacadeTest, EventsForAReleasedDelegateAreDropped) {
  auto delegate = std::make_shared<ErrorOnlyDelegate>();
  facade->setDelegate(delegate);
  std::weak_ptr<ErrorOnlyDelegate> watch = delegate;
  delegate.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(facade->delegate(), nullptr);
  vumo_screencapture_capture_error_notify(2, facade.get());
  drainMainQueue();
}

}  // namespace
