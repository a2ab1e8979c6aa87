// The exported C interface on the simulated platform: lifecycle, rate limits, target selection, lists,
// registration and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VumoCaptureSession.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/screen_input.h"
#include "screencapture/api/ScreenCaptureImpl.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "support/callback_recorder.h"
#include "support/sim_capture.h"
#include "vumo_screencapture.h"

using namespace capture_api_test;
using vumo::capture::Monitor;
using vumo::capture::Platform;
using vumo::capture::Rect;
using vumo::capture::sim::SimPlatform;

namespace {

class CInterfaceTest : public ::testing::Test {
 protected:
  SimWorld world;
  CallbackRecorder recorder;
};

TEST_F(CInterfaceTest, BeforeInitNothingHappensAndCallbacksRegisteredThenAreLost) {
  recorder.registerAll();
  EXPECT_FALSE(vumo_screencapture_is_capturing());
  EXPECT_FALSE(vumo_screencapture_set_target_screen(kMainDisplay));

  vumo_screencapture_rect rect{1, 2, 3, 4};
  EXPECT_TRUE(vumo_screencapture_get_window_rect(kMainDisplay, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);

  int count = -1;
  vumo_screencapture_window_item *windows = vumo_screencapture_enum_window_list(0, &count);
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(count, 0);
  vumo_screencapture_free_window_list(windows);

  // The registration went nowhere: after init, a start without a target reaches no one.
  vumo_screencapture_init();
  vumo_screencapture_start_capture();
  EXPECT_TRUE(recorder.errors().empty());

  recorder.registerAll();
  vumo_screencapture_start_capture();
  ASSERT_EQ(recorder.errors().size(), 1u);
}

TEST_F(CInterfaceTest, StartRightAfterInitReportsNoTargetBeforeReturningOnTheCallersThread) {
  vumo_screencapture_init();
  recorder.registerAll();
  vumo_screencapture_start_capture();
  const auto errors = recorder.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, VUMO_SCREENCAPTURE_ERROR_NO_TARGET);
  EXPECT_EQ(errors[0].thread, std::this_thread::get_id());
  EXPECT_FALSE(vumo_screencapture_is_capturing());
}

TEST_F(CInterfaceTest, RatesOutsideFiveToSixtyAreRefusedAndTheRateStays) {
  vumo_screencapture_init();
  const auto session = librarySession();
  struct Case {
    int fps;
    int expected;
  };
  const Case cases[] = {{4, 15}, {61, 15}, {5, 5}, {60, 60}, {0, 60}, {-30, 60}, {INT_MIN, 60}, {INT_MAX, 60}, {30, 30}};
  for (const Case &c : cases) {
    vumo_screencapture_set_fps(c.fps);
    drainTaskQueue(session);
    EXPECT_EQ(session->fps(), c.expected) << "after set_fps(" << c.fps << ")";
  }
  // The accepted rate reaches the screen input and the window path.
  EXPECT_EQ(session->captureScreenInput()->settings().minFrameDuration.timescale, 30);
  EXPECT_EQ(session->windowCaptureSession()->Fps(), 31);
}

// The window path's view of a target choice, for comparing two ways of making it.
struct WindowPathState {
  int64_t source;
  std::vector<uint32_t> targets;
  Rect crop;
  bool operator==(const WindowPathState &o) const {
    return source == o.source && targets == o.targets && crop == o.crop;
  }
};

WindowPathState windowPathState() {
  const auto session = librarySession();
  drainTaskQueue(session);
  const auto window = session->windowCaptureSession();
  window->captureQueue()->waitForQueued();
  return WindowPathState{session->captureSource(), window->targetWindows(), window->cropRect()};
}

TEST_F(CInterfaceTest, TargetWindowZeroIsTheMainDisplay) {
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(-1280, 0, 1280, 1024), false, 1.0});
  vumo_screencapture_init();
  EXPECT_TRUE(vumo_screencapture_set_target_window(0));
  const WindowPathState state = windowPathState();
  EXPECT_EQ(state.source, VumoCaptureSession::kCaptureSourceWindow);
  EXPECT_EQ(state.targets, std::vector<uint32_t>{kMainDisplay});
}

TEST_F(CInterfaceTest, ScreenRectGoesThroughTheWindowPathAndBothSpellingsAgree) {
  vumo_screencapture_init();
  EXPECT_TRUE(vumo_screencapture_set_target_rect(kMainDisplay, 100, 200, 800, 600));
  const WindowPathState viaRect = windowPathState();
  EXPECT_EQ(viaRect.source, VumoCaptureSession::kCaptureSourceWindow);
  EXPECT_EQ(viaRect.targets, std::vector<uint32_t>{kMainDisplay});
  EXPECT_EQ(viaRect.crop, Rect(100, 200, 800, 600));

  vumo_screencapture_set_target_screen(kMainDisplay);
  ASSERT_EQ(windowPathState().source, VumoCaptureSession::kCaptureSourceScreen);

  EXPECT_TRUE(vumo_screencapture_set_target_screen_rect(kMainDisplay, 100, 200, 800, 600));
  EXPECT_EQ(windowPathState(), viaRect);
}

TEST_F(CInterfaceTest, WholeScreenUsesTheScreenInputUnlessWindowsAreExcluded) {
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  vumo_screencapture_init();
  const auto session = librarySession();

  EXPECT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
  drainTaskQueue(session);
  EXPECT_EQ(session->captureSource(), VumoCaptureSession::kCaptureSourceScreen);

  vumo_screencapture_set_excluded_windows(&window, 1, true);
  EXPECT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
  const WindowPathState state = windowPathState();
  EXPECT_EQ(state.source, VumoCaptureSession::kCaptureSourceWindow);
  EXPECT_EQ(state.targets, std::vector<uint32_t>{kMainDisplay});

  vumo_screencapture_set_excluded_windows(&window, 1, false);
  EXPECT_TRUE(vumo_screencapture_set_target_screen(kMainDisplay));
  drainTaskQueue(session);
  EXPECT_EQ(session->captureSource(), VumoCaptureSession::kCaptureSourceScreen);
}

TEST_F(CInterfaceTest, ScreenListHasOneItemPerScreenAndExactlyOnePrimary) {
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(1920, 0, 1280, 1024), false, 1.0});
  world.sim().addDisplay(Monitor{3, Rect(0, 1080, 800, 600), false, 1.0});
  uint32_t count = 0;
  vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(screens[0].screen_id, kMainDisplay);
  EXPECT_EQ(screens[0].is_primary, 1u);
  EXPECT_EQ(screens[1].screen_id, kSecondDisplay);
  EXPECT_EQ(screens[1].is_primary, 0u);
  EXPECT_EQ(screens[2].is_primary, 0u);
  vumo_screencapture_free_screen_list(screens);
  vumo_screencapture_free_screen_list(nullptr);
}

TEST_F(CInterfaceTest, WindowListCutsLongTitlesAtACharacterAndZeroFillsTheRecord) {
  const std::string longTitle(300, 'a');
  // 254 ASCII bytes and then a three-byte character: it cannot fit whole into 255 bytes.
  const std::string splitTitle = std::string(254, 'b') + "\xe4\xbd\xa0" + "tail";
  const uint32_t longId = world.addWindow(longTitle, Rect(0, 0, 400, 300));
  const uint32_t splitId = world.addWindow(splitTitle, Rect(0, 0, 400, 300));
  const uint32_t shortId = world.addWindow("Notes", Rect(0, 0, 400, 300));
  vumo_screencapture_init();

  int count = 0;
  vumo_screencapture_window_item *items = vumo_screencapture_enum_window_list(0, &count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(items[0].handle, kMainDisplay);
  EXPECT_STREQ(items[0].title, "desk 1");
  EXPECT_EQ(items[1].handle, shortId);
  EXPECT_STREQ(items[1].title, "Notes");
  EXPECT_EQ(items[2].handle, splitId);
  EXPECT_EQ(std::string(items[2].title), std::string(254, 'b'));
  EXPECT_EQ(items[3].handle, longId);
  EXPECT_EQ(std::strlen(items[3].title), 255u);
  EXPECT_EQ(items[3].title[255], '\0');
  for (int i = 0; i < count; ++i) {
    const size_t length = std::strlen(items[i].title);
    for (size_t j = length; j < sizeof items[i].title; ++j) ASSERT_EQ(items[i].title[j], '\0') << i;
    for (char c : items[i].reserved) ASSERT_EQ(c, '\0') << i;
  }

  // The flag changes nothing.
  int flaggedCount = 0;
  vumo_screencapture_window_item *flagged = vumo_screencapture_enum_window_list(1, &flaggedCount);
  ASSERT_EQ(flaggedCount, count);
  EXPECT_EQ(std::memcmp(flagged, items, sizeof(*items) * count), 0);
  vumo_screencapture_free_window_list(flagged);
  vumo_screencapture_free_window_list(items);
}

TEST_F(CInterfaceTest, WindowRectIsTheWindowManagersAnswer) {
  const uint32_t id = world.addWindow("Chat", Rect(10, 20, 100, 200));
  vumo_screencapture_init();
  vumo_screencapture_rect rect{};
  EXPECT_TRUE(vumo_screencapture_get_window_rect(id, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 220);

  rect = vumo_screencapture_rect{5, 5, 5, 5};
  EXPECT_TRUE(vumo_screencapture_get_window_rect(id + 1000, &rect));
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);
}

// Counts calls of kind 1 for one registration.
struct ErrorCounter {
  int calls = 0;
  static void onError(int, void *userData) { ++static_cast<ErrorCounter *>(userData)->calls; }
};

TEST_F(CInterfaceTest, RegisteringAgainReplacesAndANullFunctionSwitchesTheKindOff) {
  vumo_screencapture_init();
  ErrorCounter first, second;
  vumo_screencapture_reg_capture_error_notify(&ErrorCounter::onError, &first);
  vumo_screencapture_reg_capture_error_notify(&ErrorCounter::onError, &second);
  vumo_screencapture_start_capture();
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 1);

  vumo_screencapture_reg_capture_error_notify(nullptr, &second);
  vumo_screencapture_start_capture();
  EXPECT_EQ(second.calls, 1);

  // A re-initialisation starts with an empty registry.
  vumo_screencapture_reg_capture_error_notify(&ErrorCounter::onError, &second);
  vumo_screencapture_uninit();
  vumo_screencapture_init();
  vumo_screencapture_start_capture();
  EXPECT_EQ(second.calls, 1);
}

TEST_F(CInterfaceTest, SecondInitKeepsTheSessionAndUninitReleasesIt) {
  vumo_screencapture_init();
  const auto session = librarySession();
  vumo_screencapture_init();
  EXPECT_EQ(librarySession(), session);
  vumo_screencapture_uninit();
  EXPECT_EQ(librarySession(), nullptr);
  EXPECT_FALSE(vumo_screencapture_is_capturing());
  vumo_screencapture_uninit();
}

// Every function with null pointers, negative and huge counts, unknown ids and odd values, in each state.
void callEverythingWithBadInput() {
  const uint32_t ids[] = {0, 1, 0xffffffffu};
  vumo_screencapture_set_log_level(-1, nullptr);
  vumo_screencapture_set_fps(INT_MIN);
  vumo_screencapture_set_excluded_windows(nullptr, 5, true);
  vumo_screencapture_set_excluded_windows(ids, -5, true);
  vumo_screencapture_set_excluded_windows(nullptr, INT_MAX, false);
  vumo_screencapture_set_extra_target_windows(nullptr, INT_MAX, true);
  vumo_screencapture_set_extra_target_windows(ids, INT_MIN, false);
  vumo_screencapture_set_extra_target_windows(ids, 3, true);
  vumo_screencapture_set_timestamp_offset(UINT64_MAX);
  vumo_screencapture_set_resolution(-1, INT_MAX);
  vumo_screencapture_set_resolution_mode(INT_MIN);
  vumo_screencapture_set_target_window_mode(-7);
  vumo_screencapture_set_target_window_rect(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  vumo_screencapture_set_target_window(0xfffffff0u);
  vumo_screencapture_activate_window_when_capturing(0xffffffffu);
  vumo_screencapture_set_target_rect(0xffffffffu, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  vumo_screencapture_set_target_screen_rect(kMainDisplay, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  vumo_screencapture_set_target_screen(0xffffffffu);
  vumo_screencapture_set_cursor_visible(false);
  vumo_screencapture_enable_click_animation(true);
  vumo_screencapture_get_virtual_desktop_rect();
  EXPECT_EQ(vumo_screencapture_enum_screen_list(nullptr), nullptr);
  EXPECT_EQ(vumo_screencapture_enum_window_list(-1, nullptr), nullptr);
  vumo_screencapture_free_screen_list(nullptr);
  vumo_screencapture_free_window_list(nullptr);
  vumo_screencapture_set_capture_video_pixel_format(-100);
  EXPECT_TRUE(vumo_screencapture_get_window_rect(0xffffffffu, nullptr));
  vumo_screencapture_reg_capture_error_notify(nullptr, nullptr);
  vumo_screencapture_reg_captured_window_moved_notify(nullptr, nullptr);
  vumo_screencapture_reg_captured_frame_available_notify(nullptr, nullptr);
  vumo_screencapture_reg_mutiple_captured_frame_available_notify(nullptr, nullptr);
  vumo_screencapture_reg_captured_window_status_change_notify(nullptr, nullptr);
  vumo_screencapture_reg_capture_process_window_change_notify(nullptr, nullptr);
  vumo_screencapture_reg_captured_rect_change_notify(nullptr, nullptr);
  vumo_screencapture_captured_frame_available_notify(nullptr, 0, nullptr, 0, 0, nullptr);
  vumo_screencapture_mutiple_captured_frame_available_notify(nullptr, UINT32_MAX, nullptr, 0, 0, 0, nullptr);
  vumo_screencapture_capture_error_notify(0, nullptr);
  vumo_screencapture_captured_window_status_change_notify(0, 0, vumo_screencapture_rect{INT_MIN, 0, INT_MAX, 0},
                                                          nullptr);
  vumo_screencapture_process_window_item item;
  std::memset(&item, 'x', sizeof item);  // a title without its terminator
  vumo_screencapture_capture_process_window_change_notify(4, nullptr, item);
  // The bridges take only the facade object as user data; anything else is ignored, not followed.
  void *stray = reinterpret_cast<void *>(uintptr_t{0x1234});
  const vumo_screencapture_video_frame_format format{};
  vumo_screencapture_captured_frame_available_notify(nullptr, 0, &format, 0, 0, stray);
  vumo_screencapture_mutiple_captured_frame_available_notify(nullptr, 0, &format, 0, 0, 0, stray);
  vumo_screencapture_capture_error_notify(2, stray);
  vumo_screencapture_captured_window_status_change_notify(1, 2, vumo_screencapture_rect{}, stray);
  vumo_screencapture_capture_process_window_change_notify(4, stray, item);
  vumo_screencapture_start_capture();
  vumo_screencapture_stop_capture();
  vumo_screencapture_is_capturing();
}

TEST_F(CInterfaceTest, EveryFunctionSurvivesBadInputBeforeDuringAndAfterInit) {
  callEverythingWithBadInput();
  vumo_screencapture_init();
  callEverythingWithBadInput();
  drainTaskQueue();
  vumo_screencapture_uninit();
  callEverythingWithBadInput();
}

TEST_F(CInterfaceTest, AbandonedAndUnimplementedFunctionsChangeNothing) {
  vumo_screencapture_init();
  vumo_screencapture_set_target_screen(kMainDisplay);
  const auto session = librarySession();
  drainTaskQueue(session);
  vumo_screencapture_activate_window_when_capturing(kMainDisplay);
  vumo_screencapture_get_virtual_desktop_rect();
  drainTaskQueue(session);
  EXPECT_EQ(session->captureSource(), VumoCaptureSession::kCaptureSourceScreen);
  EXPECT_TRUE(session->windowCaptureSession()->targetWindows().empty());
}

// Two objects made with two platforms: the screen list, the main display and the session's window manager
// of each ask its own, not the one installed.
TEST(ScreenCaptureImplPlatform, EachObjectUsesThePlatformItWasMadeWith) {
  const auto one = SimPlatform::create();
  one->addDisplay(Monitor{kMainDisplay, Rect(0, 0, 1920, 1080), true, 1.0});
  const auto two = SimPlatform::create();
  two->addDisplay(Monitor{kMainDisplay, Rect(1920, 0, 1280, 1024), false, 1.0});
  two->addDisplay(Monitor{kSecondDisplay, Rect(0, 0, 1920, 1080), true, 1.0});
  vumo::capture::sim::SimWindow window;
  window.name = "Only on two";
  window.ownerName = "Editor";
  window.ownerPid = 500;
  window.bounds = Rect(10, 20, 100, 200);
  const uint32_t windowId = two->addWindow(window);
  Platform::install(SimPlatform::create());  // no displays, no windows

  ScreenCaptureImpl first(one), second(two);
  EXPECT_EQ(first.mainDisplayID(), kMainDisplay);
  EXPECT_EQ(second.mainDisplayID(), kSecondDisplay);
  for (auto [impl, screens] : {std::pair{&first, 1u}, std::pair{&second, 2u}}) {
    uint32_t count = 0;
    vumo_screencapture_screen_item *list = impl->EnumScreenList(&count);
    EXPECT_EQ(count, screens);
    impl->FreeScreenList(list);
  }
  first.Init();
  second.Init();
  EXPECT_EQ(first.GetWindowRect(windowId).right, 0);
  EXPECT_EQ(second.GetWindowRect(windowId).right, 110);
  first.UnInit();
  second.UnInit();
  Platform::install(nullptr);
}

}  // namespace
