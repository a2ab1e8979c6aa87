// Window capture through the C interface on a real X session (Xvfb + openbox): a covered window's own
// content, the screen area under it, a screen with a window left out, a cropped and a scaled window, and a
// client killed while it is captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/callback_recorder.h"
#include "vumo_screencapture.h"
#include "vumo_test/temp_dir.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_session.h"

using capture_api_test::CallbackRecorder;
using vumo::test::TestClient;
using vumo::test::TestClientOptions;
using vumo::test::waitUntil;

namespace {

constexpr uint32_t kRgbMask = 0x00ffffffu;
constexpr uint32_t kGreen = 0x33cc44u;
constexpr uint32_t kRed = 0xcc3322u;

class X11WindowCaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = vumo::test::sharedXSession(); }
  void SetUp() override {
    back = launch("Back", kGreen, 100, 100, 400, 300);
    front = launch("Front", kRed, 300, 200, 400, 300);
    vumo_screencapture_init();
    recorder.registerAll();
    vumo_screencapture_set_fps(30);
    vumo_screencapture_set_cursor_visible(false);
  }
  void TearDown() override { vumo_screencapture_uninit(); }

  static std::unique_ptr<TestClient> launch(const std::string &title, uint32_t rgb, int x, int y, int w, int h) {
    TestClientOptions options;
    options.title = title;
    options.rgb = rgb;
    options.x = x, options.y = y, options.width = w, options.height = h;
    return TestClient::launch(*session, options);
  }
  static vumo_screencapture_rect windowRect(uint32_t window) {
    vumo_screencapture_rect rect{};
    vumo_screencapture_get_window_rect(window, &rect);
    return rect;
  }
  static uint32_t mainScreen() {
    uint32_t count = 0;
    vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&count);
    uint32_t id = count ? screens[0].screen_id : 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (screens[i].is_primary) id = screens[i].screen_id;
    }
    vumo_screencapture_free_screen_list(screens);
    return id;
  }
  // Waits until the latest frame's pixel has the colour.
  bool showsAt(int x, int y, uint32_t rgb) {
    return waitUntil([&] { return (recorder.latestPixel(x, y) & kRgbMask) == rgb; });
  }
  // Every frame so far says its true byte length.
  void expectTrueLengths() {
    for (const auto &f : recorder.frames()) {
      EXPECT_EQ(f.length, static_cast<uint32_t>(f.format.strides[0]) * f.format.height);
      EXPECT_GE(f.format.strides[0], f.format.width * 4);
    }
  }

  static inline std::shared_ptr<vumo::test::XSession> session;
  std::unique_ptr<TestClient> back, front;
  CallbackRecorder recorder;
};

TEST_F(X11WindowCaptureTest, CoveredWindowShowsItsOwnContentAndModeThreeWhatCoversIt) {
  const vumo_screencapture_rect rect = windowRect(back->window());
  ASSERT_GT(rect.right, rect.left);
  // A point of the back window that the front window covers, in the back window's frame.
  const int x = 450 - rect.left, y = 350 - rect.top;
  ASSERT_TRUE(vumo_screencapture_set_target_window(back->window()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  EXPECT_EQ(recorder.frames().back().format.width, rect.right - rect.left);
  EXPECT_TRUE(showsAt(x, y, kGreen));

  vumo_screencapture_set_target_window_mode(3);
  EXPECT_TRUE(showsAt(x, y, kRed));
  expectTrueLengths();
}

TEST_F(X11WindowCaptureTest, ScreenWithAnExcludedWindowShowsWhatLiesBeneath) {
  const uint32_t excluded = front->window();
  vumo_screencapture_set_excluded_windows(&excluded, 1, true);
  ASSERT_TRUE(vumo_screencapture_set_target_screen(mainScreen()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  EXPECT_EQ(recorder.frames().back().format.width, 1920);
  EXPECT_TRUE(showsAt(450, 350, kGreen));
  EXPECT_TRUE(showsAt(650, 450, recorder.latestPixel(1800, 1000) & kRgbMask));  // the desktop
  expectTrueLengths();
}

// No wallpaper: what lies beneath is the root's own background, a colour or a tile as xsetroot sets it,
// each tile cell where the root has it.
TEST_F(X11WindowCaptureTest, BeneathAnExcludedWindowLiesTheRootsOwnBackground) {
  vumo::test::TempDir dir;
  const std::string checker = dir.file("checker.xbm");
  {
    std::ofstream file(checker);
    file << "#define checker_width 2\n#define checker_height 2\n"
            "static char checker_bits[] = {\n   0x01, 0x02};\n";
  }
  constexpr uint32_t kFg = 0xd02020u, kBg = 0x2040c0u;
  struct Case {
    const char *what;
    std::string args;
    std::function<uint32_t(int, int)> expected;
  };
  const Case cases[] = {
      {"colour", "-solid '#2a6f3c'", [](int, int) { return 0x2a6f3cu; }},
      {"tile", "-bitmap " + checker + " -fg '#d02020' -bg '#2040c0'",
       [](int x, int y) { return (x + y) % 2 == 0 ? kFg : kBg; }},
  };
  const uint32_t excluded = front->window();
  vumo_screencapture_set_excluded_windows(&excluded, 1, true);
  ASSERT_TRUE(vumo_screencapture_set_target_screen(mainScreen()));
  vumo_screencapture_start_capture();
  for (const Case &c : cases) {
    ASSERT_EQ(std::system(("DISPLAY=" + session->display() + " xsetroot " + c.args).c_str()), 0) << c.what;
    // Points that only the excluded window covers.
    for (const auto &[x, y] : {std::pair{650, 450}, std::pair{651, 450}, std::pair{650, 451}, std::pair{600, 480}}) {
      EXPECT_TRUE(showsAt(x, y, c.expected(x, y))) << c.what << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(std::system(("DISPLAY=" + session->display() + " xsetroot -def").c_str()), 0);
}

TEST_F(X11WindowCaptureTest, CroppedAndScaledWindowFramesKeepToTheirBuffers) {
  ASSERT_TRUE(vumo_screencapture_set_target_window(back->window()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  // Crops at each edge and past it, then a scaled frame.
  for (const auto &crop : {std::array<int, 4>{0, 0, 50, 40}, std::array<int, 4>{350, 0, 100, 40},
                           std::array<int, 4>{0, 280, 60, 100}, std::array<int, 4>{380, 300, 200, 200}}) {
    vumo_screencapture_set_target_window_rect(crop[0], crop[1], crop[2], crop[3]);
    recorder.clearFrames();
    ASSERT_TRUE(recorder.waitForFrames(2));
  }
  vumo_screencapture_set_target_window_rect(0, 0, 0, 0);
  vumo_screencapture_set_resolution(320, 180);
  EXPECT_TRUE(waitUntil([&] {
    const auto frames = recorder.frames();
    return !frames.empty() && frames.back().format.width == 320 && frames.back().format.height == 180;
  }));
  expectTrueLengths();
}

// With the cursor drawn, whole frames and screen rectangles come from memory the X server wrote; the
// rectangle matches, cursor and all, what the path that copies the screen's composition draws.
TEST_F(X11WindowCaptureTest, FramesWithTheCursorShowTheWindowSystemsPixelsAndTheCursorInPlace) {
  const std::string mouse = "DISPLAY=" + session->display() + " xdotool mousemove 500 350";
  ASSERT_EQ(std::system(mouse.c_str()), 0);
  vumo_screencapture_set_cursor_visible(true);
  const vumo_screencapture_rect rect = windowRect(back->window());
  ASSERT_TRUE(vumo_screencapture_set_target_window(back->window()));
  vumo_screencapture_start_capture();
  EXPECT_TRUE(showsAt(350 - rect.left, 380 - rect.top, kGreen)) << "a covered part, away from the cursor";
  vumo_screencapture_stop_capture();

  // The mouse lies at (100, 100) of the rectangle, over the front window.
  const auto cursorPatch = [&] {
    recorder.clearFrames();
    vumo_screencapture_start_capture();
    EXPECT_TRUE(recorder.waitForFrames(2));
    std::vector<uint32_t> patch;
    for (int y = 80; y < 140; ++y) {
      for (int x = 80; x < 140; ++x) patch.push_back(recorder.latestPixel(x, y));
    }
    vumo_screencapture_stop_capture();
    return patch;
  };
  ASSERT_TRUE(vumo_screencapture_set_target_screen_rect(mainScreen(), 400, 250, 300, 200));
  const std::vector<uint32_t> read = cursorPatch();
  EXPECT_EQ(recorder.frames().back().format.width, 300);
  const uint32_t unknown = 999999;
  vumo_screencapture_set_excluded_windows(&unknown, 1, true);
  const std::vector<uint32_t> composed = cursorPatch();
  EXPECT_EQ(read, composed);
  EXPECT_NE(std::count(read.begin(), read.end(), 0xff000000u | kRed), static_cast<long>(read.size()))
      << "the cursor is in the patch";
  expectTrueLengths();
}

// A composed frame is made again only when the windows or the cursor changed: a still screen with the
// cursor moved shows it in its new place alone.
TEST_F(X11WindowCaptureTest, AComposedScreenShowsTheCursorOnlyWhereItIsNow) {
  const uint32_t excluded = front->window();
  vumo_screencapture_set_excluded_windows(&excluded, 1, true);
  vumo_screencapture_set_cursor_visible(true);
  ASSERT_TRUE(vumo_screencapture_set_target_screen(mainScreen()));
  // How many pixels around a point of the back window are not its green.
  const auto notGreenAround = [&](int cx, int cy) {
    int count = 0;
    for (int y = cy - 30; y < cy + 30; ++y) {
      for (int x = cx - 30; x < cx + 30; ++x) count += (recorder.latestPixel(x, y) & kRgbMask) != kGreen;
    }
    return count;
  };
  const auto moveMouse = [&](int x, int y) {
    const std::string command =
        "DISPLAY=" + session->display() + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
    ASSERT_EQ(std::system(command.c_str()), 0);
  };
  moveMouse(220, 220);
  vumo_screencapture_start_capture();
  EXPECT_TRUE(waitUntil([&] { return notGreenAround(220, 220) > 0; })) << "the cursor shows";
  for (const auto &[from, to] : {std::pair{220, 280}, std::pair{280, 220}}) {
    moveMouse(to, to);
    EXPECT_TRUE(waitUntil([&] { return notGreenAround(to, to) > 0 && notGreenAround(from, from) == 0; }))
        << "moved from " << from << " to " << to;
  }
  expectTrueLengths();
}

TEST_F(X11WindowCaptureTest, AClientThatSetsNoPidIsCapturedLikeAnyOther) {
  TestClientOptions options;
  options.title = "Old Client";
  options.rgb = 0x2060a0;
  options.x = 800, options.y = 500, options.width = 200, options.height = 120;
  options.setPid = false;
  const auto old = TestClient::launch(*session, options);
  ASSERT_TRUE(vumo_screencapture_set_target_window(old->window()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(10));
  EXPECT_TRUE(showsAt(100, 60, 0x2060a0));
  EXPECT_TRUE(recorder.errors().empty());
}

TEST_F(X11WindowCaptureTest, KilledClientRaisesTheErrorAtEveryTick) {
  ASSERT_TRUE(vumo_screencapture_set_target_window(front->window()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  front.reset();
  ASSERT_TRUE(recorder.waitForErrors(3));
  EXPECT_EQ(recorder.errors().back().code, VUMO_SCREENCAPTURE_ERROR_TARGET_GONE);
}

}  // namespace
