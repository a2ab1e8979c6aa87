#include <gtest/gtest.h>
#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "capture/dispatch/main_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/x11/cursor_service_x11.h"
#include "capture/x11/x11_platform.h"
#include "screencapture/window/VumoAppProxy.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowProxy.h"
#include "support/frame_recorder.h"
#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_connection.h"
#include "vumo_test/x_session.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using vumo::test::TestClient;
using vumo::test::TestClientOptions;
using vumo::test::waitUntil;

namespace {

TEST_F(X11BackendTest, WindowListHoldsTheClientsWithTheirPidNamesAndFrames) {
  auto plain = launch(clientOptions("Plain \xc3\xbcnicode", 0xff0000, 120, 140, 320, 240));
  TestClientOptions aboveOptions = clientOptions("Kept Above", 0x00ff00, 500, 300, 200, 150);
  aboveOptions.wmClass = "VumoAbove";
  aboveOptions.above = true;
  auto above = launch(aboveOptions);
  TestClientOptions dockOptions = clientOptions("Dock", 0x0000ff, 0, 1040, 1920, 40);
  dockOptions.type = "dock";
  auto dock = launch(dockOptions);
  TestClientOptions seeThrough = clientOptions("See Through", 0x808080, 700, 500, 200, 200);
  seeThrough.opacity = 0.5;
  auto translucent = launch(seeThrough);
  // An older client: its process comes from the X server's record of its connection.
  TestClientOptions noPidOptions = clientOptions("No Pid", 0x804020, 900, 140, 200, 150);
  noPidOptions.setPid = false;
  auto noPid = launch(noPidOptions);

  vumo::test::XConnection x(session->display());
  const auto list = platform->windowList().windowList(window_list_option::kExcludeDesktopElements);
  const auto entry = [&list](uint32_t number) {
    auto it = std::find_if(list.begin(), list.end(), [number](const WindowInfo& w) { return w.number == number; });
    return it == list.end() ? std::optional<WindowInfo>() : *it;
  };
  for (const TestClient* client : {plain.get(), above.get(), dock.get(), translucent.get(), noPid.get()}) {
    SCOPED_TRACE(client->window());
    const auto w = entry(client->window());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ownerPid, client->pid());
    EXPECT_TRUE(w->onScreen);
    EXPECT_EQ(w->sharingState, 1);
    // The root and the main display start at the same corner in the shared session.
    EXPECT_EQ(w->bounds, test_x::xwininfoRect(session->display(), x.frame(client->window())));
  }
  EXPECT_EQ(entry(plain->window())->name, "Plain \xc3\xbcnicode");
  EXPECT_EQ(entry(plain->window())->ownerName, "VumoTestClient");
  EXPECT_EQ(entry(above->window())->ownerName, "VumoAbove");
  EXPECT_EQ(entry(plain->window())->layer, 0);
  EXPECT_GT(entry(above->window())->layer, 0);
  EXPECT_GT(entry(dock->window())->layer, 0);
  EXPECT_DOUBLE_EQ(entry(plain->window())->alpha, 1.0);
  EXPECT_NEAR(entry(translucent->window())->alpha, 0.5, 0.01);

  const auto position = [&list](uint32_t number) {
    return std::find_if(list.begin(), list.end(), [number](const WindowInfo& w) { return w.number == number; }) -
           list.begin();
  };
  EXPECT_LT(position(above->window()), position(plain->window())) << "front to back";

  const auto only = platform->windowList().windowList(window_list_option::kIncludingWindow, plain->window());
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].number, plain->window());

  const uint32_t gone = plain->window();
  plain.reset();
  EXPECT_FALSE(listed(gone));
}

TEST_F(X11BackendTest, PicturesOfCoveredWindowsScreensAndCompositions) {
  auto below = launch(clientOptions("Below", 0xff0000, 300, 300, 400, 300));
  TestClientOptions coverOptions = clientOptions("Cover", 0x00ff00, 200, 200, 700, 600);
  coverOptions.above = true;
  auto cover = launch(coverOptions);
  auto aside = launch(clientOptions("Aside", 0x0000ff, 1300, 100, 300, 300));

  const Rect belowBounds = listed(below->window())->bounds;
  const Rect coverBounds = listed(cover->window())->bounds;
  ASSERT_TRUE(intersection(coverBounds, belowBounds) == belowBounds) << "the cover must hide the window whole";
  const Point middle = centre(belowBounds);
  const Point inImage{middle.x - belowBounds.x(), middle.y - belowBounds.y()};

  // A redirected window repaints once after redirection: poll for its colour.
  EXPECT_TRUE(waitUntil([&] { return pixelAt(platform->windowImages().windowImage(below->window()), inImage) == kRed; }))
      << "the covered window's own picture shows its own colour";
  auto own = platform->windowImages().windowImage(below->window());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->width(), belowBounds.width());
  EXPECT_EQ(own->height(), belowBounds.height());

  EXPECT_TRUE(waitUntil([&] { return pixelAt(platform->windowImages().screenAreaImage(belowBounds), inImage) == kGreen; }))
      << "the screen shows the cover there";
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  EXPECT_EQ(pixelAt(platform->displays().displayImage(main->id), middle), kGreen);

  std::vector<uint32_t> withoutCover;
  for (const WindowInfo& w : platform->windowList().windowList(window_list_option::kOnScreenOnly)) {
    if (w.number != cover->window()) withoutCover.push_back(w.number);
  }
  const Rect screen = main->bounds;
  auto composed = platform->windowImages().composedImage(withoutCover, screen);
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->width(), screen.width());
  EXPECT_EQ(pixelAt(composed, middle), kRed) << "leaving the cover out shows what lies beneath it";
  EXPECT_EQ(pixelAt(composed, centre(listed(aside->window())->bounds)), kBlue);
  EXPECT_EQ(pixelAt(composed, Point{coverBounds.x() + 5, coverBounds.maxY() - 5}), 0xff000000u)
      << "the bare desktop is black without a desktop picture";

  // An area reaching past the screen keeps the outside transparent.
  auto overEdge = platform->windowImages().screenAreaImage(Rect(screen.maxX() - 10, 0, 20, 10));
  ASSERT_TRUE(overEdge);
  EXPECT_EQ(overEdge->width(), 20);
  EXPECT_EQ(overEdge->pixel(15, 5), 0u);
  EXPECT_EQ(overEdge->pixel(5, 5) >> 24, 0xffu);

  EXPECT_FALSE(platform->windowImages().windowImage(0x7fffffff)) << "no such window";
}

TEST_F(X11BackendTest, CursorHasAPictureAndTheMouseFollowsXdotoolInScreenCoordinates) {
  test_x::run(session->display(), "xdotool mousemove 300 200");
  const double height = mainDisplay(platform->displays().displays())->bounds.height();
  EXPECT_TRUE(waitUntil([&] { return platform->cursor().mouseLocation() == Point{300, height - 200}; }));
  test_x::run(session->display(), "xdotool mousemove 0 0");
  EXPECT_TRUE(waitUntil([&] { return platform->cursor().mouseLocation() == Point{0, height}; }));
  EXPECT_EQ(platform->cursor().pressedMouseButtons(), 0u);
  // Location and buttons from one question agree with the two asked apart.
  test_x::run(session->display(), "xdotool mousedown 1");
  EXPECT_TRUE(waitUntil([&] {
    const PointerReading reading = platform->cursor().pointer();
    return reading.location == Point{0, height} && reading.pressedButtons == mouse_button::kLeft;
  }));
  EXPECT_EQ(platform->cursor().pressedMouseButtons(), mouse_button::kLeft);
  test_x::run(session->display(), "xdotool mouseup 1");
  EXPECT_TRUE(waitUntil([&] { return platform->cursor().pointer().pressedButtons == 0u; }));

  const auto cursor = platform->cursor().currentCursor();
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->image);
  EXPECT_EQ(cursor->size.width, cursor->image->width());
  EXPECT_GE(cursor->hotSpot.x, 0);
  EXPECT_LT(cursor->hotSpot.x, cursor->size.width);
  EXPECT_LT(cursor->hotSpot.y, cursor->size.height);
}

// Readings of the pointer until `seen` holds, `pause` apart; how many it took, or -1 when none within `limit`.
int readingsUntil(const std::function<bool(const PointerReading&)>& seen, CursorService& cursor, int limit,
                  std::chrono::milliseconds pause) {
  for (int i = 1; i <= limit; ++i) {
    if (seen(cursor.pointer())) return i;
    std::this_thread::sleep_for(pause);
  }
  return -1;
}

TEST_F(X11BackendTest, ThePointerIsAskedForOnlyAfterADeviceActedOrAfterSomeReadingsSoThatAWarpShowsToo) {
  CursorService& cursor = platform->cursor();
  vumo::test::XConnection x(session->display());
  // Screen coordinates have y upwards from the main display's bottom edge.
  const double height = mainDisplay(platform->displays().displays())->bounds.height();
  constexpr int kEvery = x11::CursorServiceX11::kReadingsPerQuery;
  const auto warpAndCount = [&](int16_t to) {
    xcb_warp_pointer(x.get(), XCB_NONE, x.root(), 0, 0, 0, 0, to, to);
    free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    const Point where{double(to), height - to};
    return readingsUntil([&](const PointerReading& r) { return r.location == where; }, cursor, kEvery,
                         std::chrono::milliseconds(0));
  };
  // Unwatched (no capture runs), every reading asks.
  cursor.pointer();
  EXPECT_EQ(warpAndCount(150), 1);

  auto watch = cursor.watchPointer();
  ASSERT_TRUE(watch) << "XInput 2.1 raw events";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A warp (xdotool's mousemove too) moves no device: it shows within the readings that may pass
    // without a question.
    const int readings = warpAndCount(static_cast<int16_t>(200 + 100 * round));
    EXPECT_GE(readings, 1);
    EXPECT_LE(readings, kEvery);
  }
  // A device's button (xdotool presses the XTest device's) shows on a reading soon after, before the
  // count alone would ask.
  for (const char* press : {"mousedown 1", "mouseup 1"}) {
    SCOPED_TRACE(press);
    const bool down = std::string(press) == "mousedown 1";
    test_x::run(session->display(), std::string("xdotool ") + press);
    const auto held = [down](const PointerReading& r) { return ((r.pressedButtons & mouse_button::kLeft) != 0) == down; };
    EXPECT_GE(readingsUntil(held, cursor, kEvery - 1, std::chrono::milliseconds(100)), 1);
  }
  // Once the watch ends, every reading asks again.
  watch.reset();
  cursor.pointer();
  EXPECT_EQ(warpAndCount(650), 1);
}

TEST_F(X11BackendTest, ProxiesIconifyHideAndActivateThroughTheWindowManager) {
  auto first = launch(clientOptions("Proxy First", 0xff0000, 100, 100, 300, 200));
  auto second = launch(clientOptions("Proxy Second", 0x00ff00, 600, 100, 300, 200));
  const VumoWindow target = tracked(first->window());
  auto proxy = VumoAppProxy(platform, first->pid()).windowWithWindowId(target);
  ASSERT_TRUE(proxy) << "the accessibility window matches the listed one";
  EXPECT_EQ(proxy->title(), "Proxy First");
  EXPECT_EQ(proxy->processIdentifier(), first->pid());
  EXPECT_TRUE(proxy->isNormalWindow());

  ASSERT_TRUE(proxy->setAttribute(ax::kMinimized, true));
  EXPECT_TRUE(waitUntil([&] { return !listed(first->window())->onScreen && proxy->isWindowMinimized(); }));
  EXPECT_TRUE(listed(first->window(), window_list_option::kAll)) << "iconified windows stay listed";
  EXPECT_FALSE(listed(first->window(), window_list_option::kOnScreenOnly));
  EXPECT_FALSE(platform->windowImages().windowImage(first->window())) << "no fresh picture while iconified";
  EXPECT_FALSE(VumoAppProxy(platform, first->pid()).isHidden()) << "one minimised window does not hide its application";
  // openbox animates iconifying and restoring: the frame is back when its bounds are the old ones again.
  Rect lastBounds;
  const auto restored = [&] {
    const auto w = listed(first->window());
    lastBounds = w->bounds;
    return w->onScreen && w->bounds == target.windowBounds();
  };
  const auto describe = [&] {
    return testing::Message() << "bounds " << lastBounds.x() << "," << lastBounds.y() << " " << lastBounds.width()
                              << "x" << lastBounds.height() << ", at first " << target.windowBounds().x() << ","
                              << target.windowBounds().y() << " " << target.windowBounds().width() << "x"
                              << target.windowBounds().height();
  };
  ASSERT_TRUE(proxy->setAttribute(ax::kMinimized, false));
  EXPECT_TRUE(waitUntil([&] { return restored() && !proxy->isWindowMinimized(); })) << describe();

  ASSERT_TRUE(VumoAppProxy(platform, first->pid()).hide());
  EXPECT_TRUE(waitUntil([&] { return !listed(first->window())->onScreen && VumoAppProxy(platform, first->pid()).isHidden(); }));
  EXPECT_FALSE(proxy->isVisible());
  ASSERT_TRUE(VumoAppProxy(platform, first->pid()).show());
  EXPECT_TRUE(waitUntil([&] { return restored() && !VumoAppProxy(platform, first->pid()).isHidden(); })) << describe();

  ASSERT_TRUE(VumoAppProxy(platform, second->pid()).activate());
  EXPECT_TRUE(waitUntil([&] { return VumoAppProxy(platform, second->pid()).isActive() && !VumoAppProxy(platform, first->pid()).isActive(); }));
  EXPECT_TRUE(VumoAppProxy(platform, first->pid()).focusWindow(tracked(first->window())));
  EXPECT_TRUE(waitUntil([&] {
    return VumoAppProxy(platform, first->pid()).isActive() &&
           platform->windowList().windowList(window_list_option::kOnScreenOnly).front().number == first->window();
  }));
  EXPECT_EQ(VumoAppProxy(platform, first->pid()).name(), "VumoTestClient");

  VumoWindow moved = target;
  moved.setWindowBounds(Rect(target.windowBounds().x() + 1, target.windowBounds().y(), target.windowBounds().width(),
                             target.windowBounds().height()));
  EXPECT_FALSE(VumoAppProxy(platform, first->pid()).windowWithWindowId(moved));
}

TEST_F(X11BackendTest, AnApplicationIconIsItsLargestNetWmIcon) {
  TestClientOptions options = clientOptions("Iconic", 0x3366ff, 100, 100, 200, 200);
  options.iconSize = 48;
  auto client = launch(options);
  auto icon = platform->workspace().applicationIcon(client->pid());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 48);
  EXPECT_EQ(icon->height(), 48);
  EXPECT_EQ(icon->pixel(24, 24), 0xff3366ffu);
  ASSERT_TRUE(VumoAppProxy(platform, client->pid()).icon());
}

TEST_F(X11BackendTest, ScreenInputDeliversDisplayFramesOnTheMainQueueAtTheRequestedRateUntilStopped) {
  auto client = launch(clientOptions("Screen Frames", 0xff0000, 400, 300, 300, 200));
  const Point inClient = centre(listed(client->window())->bounds);
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);

  auto session = ScreenCapturePipeline::create(platform);
  auto input = ScreenInput::create(platform, main->id);
  ASSERT_TRUE(input);
  input->setMinFrameDuration(MediaTime{1, 15});
  input->setCapturesCursor(true);
  auto output = VideoDataOutput::create();
  auto recorder = std::make_shared<test_pipeline::FrameRecorder>(mainQueue());
  output->setSampleBufferDelegate(recorder, mainQueue());
  session->setObserver(recorder);
  ASSERT_TRUE(session->canAddInput(input));
  session->addInput(input);
  session->addOutput(output);
  session->startRunning();
  ASSERT_TRUE(waitUntil([&] { return recorder->frameCount() >= 5; }));
  EXPECT_TRUE(waitUntil([&] { return recorder->lastFramePixel(int(inClient.x), int(inClient.y)) == kRed; }));
  session->stopRunning();
  mainQueue()->waitForQueued();
  const size_t atStop = recorder->frameCount();

  const auto frames = recorder->frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].width, main->bounds.width());
    EXPECT_EQ(frames[i].height, main->bounds.height());
    EXPECT_TRUE(frames[i].onExpectedQueue);
    // Fixed 1/15 s slots: the i-th frame after the first is never less than i - 1 slots after it.
    if (i > 0) {
      EXPECT_GT(frames[i].microseconds - frames[0].microseconds, int64_t(i - 1) * (1000000 / 15) - 3000);
    }
  }
  EXPECT_EQ(recorder->runtimeErrors.load(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  mainQueue()->waitForQueued();
  EXPECT_EQ(recorder->frameCount(), atStop) << "no frame after stop";
}

// Whether some client redirects the frame: only a redirected window's pixmap can be named.
bool isRedirected(const vumo::test::XConnection& x, uint32_t frame) {
  xcb_connection_t* c = x.get();
  free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  if (xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap))) {
    free(error);
    return false;
  }
  xcb_free_pixmap(c, pixmap);
  xcb_flush(c);
  return true;
}

TEST(X11Redirection, OnlyTheWindowsWhosePicturesAreAskedForAreRedirected) {
  // A session of its own: redirection lasts as long as the connection that asked for it.
  auto session = vumo::test::XSession::start();
  auto client = TestClient::launch(*session, clientOptions("Redirect Probe", 0xff0000, 300, 200, 300, 200));
  auto bystander = TestClient::launch(*session, clientOptions("Bystander", 0x00ff00, 900, 200, 200, 200));
  auto platform = x11::createX11Platform(session->display().c_str());
  ASSERT_TRUE(platform);
  vumo::test::XConnection x(session->display());
  const uint32_t frame = x.frame(client->window());
  ASSERT_NE(frame, 0u);

  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  ASSERT_FALSE(platform->windowList().windowList(window_list_option::kOnScreenOnly).empty());
  auto capture = ScreenCapturePipeline::create(platform);
  auto input = ScreenInput::create(platform, main->id);
  ASSERT_TRUE(input);
  auto output = VideoDataOutput::create();
  auto recorder = std::make_shared<test_pipeline::FrameRecorder>(mainQueue());
  output->setSampleBufferDelegate(recorder, mainQueue());
  capture->addInput(input);
  capture->addOutput(output);
  capture->startRunning();
  EXPECT_TRUE(waitUntil([&] { return recorder->lastFramePixel(450, 300) == kRed; })) << "the screen shows the window";
  capture->stopRunning();
  mainQueue()->waitForQueued();
  EXPECT_FALSE(isRedirected(x, frame)) << "a screen capture leaves the windows on screen";

  // The first picture redirects its window alone; the window repaints into its pixmap a moment later.
  EXPECT_TRUE(waitUntil([&] { return pixelAt(platform->windowImages().windowImage(client->window()), {150, 100}) == kRed; }));
  EXPECT_TRUE(isRedirected(x, frame));
  const uint32_t bystanderFrame = x.frame(bystander->window());
  EXPECT_FALSE(isRedirected(x, bystanderFrame)) << "a window nobody asked a picture of stays on screen";

  // A composition redirects the windows it shows.
  const auto composed = [&] {
    return platform->windowImages().composedImage({bystander->window(), client->window()}, Rect(0, 0, 1920, 1080));
  };
  EXPECT_TRUE(waitUntil([&] { return pixelAt(composed(), {1000, 300}) == kGreen && pixelAt(composed(), {450, 300}) == kRed; }));
  EXPECT_TRUE(isRedirected(x, bystanderFrame));
}

bool isViewable(const vumo::test::XConnection& x, uint32_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr);
  const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  free(reply);
  return viewable;
}

TEST(X11IconifyAnimation, AMinimisedWindowIsListedWithItsNormalFrameWhateverStepTheListingCaught) {
  // A session of its own: openbox shrinks the frame to a title bar and back while it animates.
  vumo::test::XSessionOptions options;
  options.animateIconify = true;
  auto session = vumo::test::XSession::start(options);
  auto client = TestClient::launch(*session, clientOptions("Animated", 0xff0000, 300, 200, 400, 300));
  auto platform = x11::createX11Platform(session->display().c_str());
  ASSERT_TRUE(platform);
  vumo::test::XConnection x(session->display());
  const uint32_t frame = x.frame(client->window());
  const auto listed = [&]() -> std::optional<WindowInfo> {
    for (const WindowInfo& w : platform->windowList().windowList(window_list_option::kAll)) {
      if (w.number == client->window()) return w;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return listed() && listed()->onScreen; }));
  const Rect normal = listed()->bounds;
  VumoWindow target;
  target.setWindowID(client->window());
  target.setWindowName("Animated");
  target.setOwnerPID(client->pid());
  target.setWindowBounds(normal);
  auto proxy = VumoAppProxy(platform, client->pid()).windowWithWindowId(target);
  ASSERT_TRUE(proxy);

  // Listings as fast as they come through each animation; the restore's steps are on screen and would be
  // remembered as the window's frame for the next minimise.
  std::vector<Rect> minimisedBounds;
  const auto minimiseWatched = [&] {
    return waitUntil([&] {
      const auto w = listed();
      if (w && !w->onScreen) minimisedBounds.push_back(w->bounds);
      return w && !w->onScreen && !isViewable(x, frame);
    }, std::chrono::seconds(30), std::chrono::milliseconds(1));
  };
  const auto restoreWatched = [&] {
    return waitUntil([&] {
      const auto w = listed();
      return w && w->onScreen && w->bounds == normal;
    }, std::chrono::seconds(30), std::chrono::milliseconds(1));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(proxy->setAttribute(ax::kMinimized, true));
    ASSERT_TRUE(minimiseWatched()) << "the frame is unmapped once the animation ends";
    ASSERT_TRUE(proxy->setAttribute(ax::kMinimized, false));
    ASSERT_TRUE(restoreWatched());
  }
  ASSERT_FALSE(minimisedBounds.empty());
  for (const Rect& bounds : minimisedBounds) {
    EXPECT_EQ(bounds, normal) << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height();
  }
}

TEST(X11Monitors, AreListedWithOnePrimaryAndFollowSetAndDelete) {
  vumo::test::XSessionOptions options;
  options.windowManager = false;
  auto session = vumo::test::XSession::start(options);
  auto platform = x11::createX11Platform(session->display().c_str());
  ASSERT_TRUE(platform);
  EXPECT_FALSE(platform->accessibility().isProcessTrusted()) << "no window manager runs";
  ASSERT_EQ(platform->displays().displays().size(), 1u);

  test_x::run(session->display(), "xrandr --setmonitor VUMO-LEFT 960/254x1080/286+0+0 screen");
  test_x::run(session->display(), "xrandr --setmonitor '*VUMO-RIGHT' 960/254x1080/286+960+0 none");
  std::vector<Display> displays;
  ASSERT_TRUE(waitUntil([&] { return (displays = platform->displays().displays()).size() == 2; }))
      << test_x::run(session->display(), "xrandr --listmonitors");
  const auto main = mainDisplay(displays);
  ASSERT_TRUE(main);
  EXPECT_EQ(std::count_if(displays.begin(), displays.end(), [](const Display& d) { return d.isMain; }), 1);
  EXPECT_EQ(main->bounds, Rect(0, 0, 960, 1080)) << "coordinates start at the primary monitor";
  const Display left = displays[0].isMain ? displays[1] : displays[0];
  EXPECT_EQ(left.bounds, Rect(-960, 0, 960, 1080));
  EXPECT_EQ(left.frame, Rect(-960, 0, 960, 1080));
  auto picture = platform->displays().displayImage(left.id);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 960);

  test_x::run(session->display(), "xrandr --delmonitor VUMO-RIGHT");
  ASSERT_TRUE(waitUntil([&] { return (displays = platform->displays().displays()).size() == 1; }));
  EXPECT_TRUE(displays[0].isMain) << "without a primary monitor the first is main";
  EXPECT_EQ(displays[0].id, left.id);
  EXPECT_FALSE(platform->displays().displayImage(main->id)) << "a removed display has no picture";
}

}  // namespace
