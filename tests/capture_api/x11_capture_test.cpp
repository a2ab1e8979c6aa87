// The C interface on a real X session (Xvfb + openbox): the library picks X11 from $DISPLAY, lists the
// screen and the test clients, follows a window's frame and captures the screen with and without cursor.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/callback_recorder.h"
#include "vumo_screencapture.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using capture_api_test::CallbackRecorder;
using vumo::test::TestClient;
using vumo::test::TestClientOptions;
using vumo::test::waitUntil;

namespace {

constexpr uint32_t kRgbMask = 0x00ffffffu;

class X11CaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = vumo::test::sharedXSession(); }
  void TearDown() override { vumo_screencapture_uninit(); }

  static std::unique_ptr<TestClient> launch(const std::string &title, uint32_t rgb, int x, int y, int w, int h) {
    TestClientOptions options;
    options.title = title;
    options.rgb = rgb;
    options.x = x;
    options.y = y;
    options.width = w;
    options.height = h;
    return TestClient::launch(*session, options);
  }

  static uint32_t mainScreen() {
    uint32_t count = 0;
    vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&count);
    uint32_t id = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (screens[i].is_primary) id = screens[i].screen_id;
    }
    vumo_screencapture_free_screen_list(screens);
    return id;
  }

  static vumo_screencapture_rect windowRect(uint32_t window) {
    vumo_screencapture_rect rect{};
    vumo_screencapture_get_window_rect(window, &rect);
    return rect;
  }

  static inline std::shared_ptr<vumo::test::XSession> session;
};

TEST_F(X11CaptureTest, ListsOnePrimaryScreenAndTheClientWithItsTitleCut) {
  const std::string title = "Long " + std::string(295, 'x');
  auto client = launch(title, 0x3366ff, 100, 100, 320, 240);
  vumo_screencapture_init();

  uint32_t screenCount = 0;
  vumo_screencapture_screen_item *screens = vumo_screencapture_enum_screen_list(&screenCount);
  ASSERT_GE(screenCount, 1u);
  int primaries = 0;
  for (uint32_t i = 0; i < screenCount; ++i) primaries += screens[i].is_primary == 1;
  EXPECT_EQ(primaries, 1);
  const uint32_t mainId = screens[0].is_primary ? screens[0].screen_id : 0;
  vumo_screencapture_free_screen_list(screens);

  bool found = false;
  EXPECT_TRUE(waitUntil([&] {
    int count = 0;
    vumo_screencapture_window_item *items = vumo_screencapture_enum_window_list(0, &count);
    found = false;
    for (int i = 0; i < count; ++i) {
      if (items[i].handle != client->window()) continue;
      found = true;
      EXPECT_EQ(std::string(items[i].title), title.substr(0, 255));
    }
    if (count > 0 && mainId != 0) {
      EXPECT_EQ(items[0].handle, mainId);
      EXPECT_STREQ(items[0].title, "desk 1");
    }
    vumo_screencapture_free_window_list(items);
    return found;
  }));
}

TEST_F(X11CaptureTest, WindowRectIsTheFrameAndFollowsAMove) {
  auto client = launch("Mover", 0x33cc66, 100, 100, 320, 240);
  vumo_screencapture_init();
  const vumo_screencapture_rect before = windowRect(client->window());
  EXPECT_GE(before.right - before.left, 320);
  EXPECT_GE(before.bottom - before.top, 240);

  client->send("move 400 300");
  EXPECT_TRUE(waitUntil([&] {
    const vumo_screencapture_rect after = windowRect(client->window());
    return after.left - before.left == 300 && after.top - before.top == 200 &&
           after.right - after.left == before.right - before.left;
  })) << "the rect did not follow the move";
}

// The pointer's position on the root window.
std::pair<int, int> pointer(const vumo::test::XConnection &x) {
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr), &std::free);
  return reply ? std::make_pair(int{reply->root_x}, int{reply->root_y}) : std::make_pair(-1, -1);
}

// Whether anything in the box right of and below the point differs from the pixel well outside it.
bool boxShowsSomething(const CallbackRecorder &recorder, int x, int y) {
  const uint32_t background = recorder.latestPixel(x + 60, y + 60) & kRgbMask;
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 16; ++dx) {
      if ((recorder.latestPixel(x + dx, y + dy) & kRgbMask) != background) return true;
    }
  }
  return false;
}

TEST_F(X11CaptureTest, ScreenFramesShowTheClientAndTheCursorOnlyWhenAsked) {
  auto client = launch("Painted", 0x3366ff, 200, 200, 400, 300);
  const vumo::test::XConnection x(session->display());
  // Over the bare desktop, away from the client.
  xcb_warp_pointer(x.get(), XCB_NONE, x.root(), 0, 0, 0, 0, 1500, 800);
  xcb_flush(x.get());
  ASSERT_TRUE(waitUntil([&] { return pointer(x) == std::make_pair(1500, 800); }));

  vumo_screencapture_init();
  CallbackRecorder recorder;
  recorder.registerAll();
  vumo_screencapture_set_fps(30);
  ASSERT_TRUE(vumo_screencapture_set_target_screen(mainScreen()));
  vumo_screencapture_start_capture();
  ASSERT_TRUE(recorder.waitForFrames(1));
  const auto frame = recorder.frames().back();
  EXPECT_EQ(frame.format.width, 1920);
  EXPECT_EQ(frame.format.height, 1080);
  EXPECT_GE(frame.format.strides[0], 1920 * 4);
  EXPECT_EQ(frame.format.video_pixel_format, VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA);

  // Inside the client area: above the frame's bottom edge, in the middle.
  const vumo_screencapture_rect rect = windowRect(client->window());
  const int insideX = (rect.left + rect.right) / 2;
  const int insideY = rect.bottom - 20;
  EXPECT_TRUE(waitUntil([&] { return (recorder.latestPixel(insideX, insideY) & kRgbMask) == 0x3366ffu; }));

  EXPECT_TRUE(waitUntil([&] { return boxShowsSomething(recorder, 1500, 800); })) << "no cursor in the frames";
  vumo_screencapture_set_cursor_visible(false);
  EXPECT_TRUE(waitUntil([&] { return !boxShowsSomething(recorder, 1500, 800); })) << "the cursor stayed";

  vumo_screencapture_uninit();
  EXPECT_FALSE(vumo_screencapture_is_capturing());
  EXPECT_TRUE(recorder.staysWithoutFrames(std::chrono::milliseconds(300)));
}

}  // namespace
