// The thumbnail interface on the simulated platform: size rules, listing with and without pictures,
// pushes of registered windows, icons, the records' pixels and the wrapper object.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VumoCaptureSession.h"
#include "VumoWindowThumbnail.h"
#include "capture/dispatch/main_queue.h"
#include "capture/image/image.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/thumbnail_maker.h"
#include "screencapture/window/thumbnail_records.h"
#include "screencapture/window/thumbnail_sizes.h"
#include "support/log_capture.h"
#include "support/sim_capture.h"
#include "support/thumbnail_pushes.h"
#include "vumo_screencapture.h"

using namespace capture_api_test;
using vumo::capture::Image;
using vumo::capture::Monitor;
using vumo::capture::Rect;
using vumo::capture::Size;
using vumo::capture::sim::SimApplication;
using vumo::capture::test_log::LogCapture;

namespace {

constexpr int32_t kEditorPid = 500;  // the owner of SimWorld's windows

// A uniform premultiplied picture of side x side pixels (0xAARRGGBB, premultiplied).
Image::Ptr uniformImage(int side, uint32_t argb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, argb);
  return Image::copyOf(side, side, reinterpret_cast<const uint8_t *>(pixels.data()), side * 4);
}

std::shared_ptr<VumoWindowManager> manager() {
  return librarySession()->windowCaptureSession()->windowManager();
}

class ThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.sim().addApplication(SimApplication{kEditorPid, "Editor", "org.example.editor", uniformImage(32, 0xff3366ccu)});
    vumo_screencapture_init();
  }

  // The list with its length; freed at the end of the test.
  std::vector<vumo_windowthumbnail_window_item> list() {
    int32_t count = -1;
    vumo_windowthumbnail_window_item *records = vumo_windowthumbnail_find_windows(&count);
    EXPECT_NE(records, nullptr);
    if (!records) return {};
    lists_.push_back({records, count});
    return std::vector<vumo_windowthumbnail_window_item>(records, records + count);
  }

  void TearDown() override {
    for (const auto &[records, count] : lists_) vumo_windowthumbnail_free_windows(records, count);
    vumo_windowthumbnail_find_windows_async(false);
  }

  SimWorld world;
  ThumbnailPushes pushes;

 private:
  std::vector<std::pair<vumo_windowthumbnail_window_item *, int32_t>> lists_;
};

const vumo_windowthumbnail_window_item *find(const std::vector<vumo_windowthumbnail_window_item> &records,
                                             uint32_t id) {
  for (const auto &record : records) {
    if (record.window_id == id) return &record;
  }
  return nullptr;
}

TEST(ThumbnailSizeTest, LongerSideOfThePictureAndOrientationOfTheIconBoundDecide) {
  struct Case {
    const char *what;
    bool icon;
    Size bound, source, expected;
  };
  const Case cases[] = {
      {"landscape to a 320 x 180 bound", false, {320, 180}, {1600, 900}, {320, 180}},
      {"portrait to a 320 x 180 bound", false, {320, 180}, {900, 1600}, {101.25, 180}},
      {"landscape, default bound", false, {400, 400}, {3200, 1800}, {400, 225}},
      {"portrait, default bound", false, {400, 400}, {1000, 2000}, {200, 400}},
      {"square, default bound", false, {400, 400}, {400, 400}, {400, 400}},
      {"square icon, wide bound", true, {64, 32}, {128, 128}, {64, 64}},
      {"square icon, tall bound", true, {32, 64}, {128, 128}, {64, 64}},
      {"square icon, square bound", true, {64, 64}, {16, 16}, {64, 64}},
      {"wide icon, square bound: height bound", true, {100, 100}, {256, 128}, {200, 100}},
      {"empty source", false, {400, 400}, {0, 0}, {0, 0}},
  };
  for (const Case &c : cases) {
    const Size got = c.icon ? vumo::window::iconTargetSize(c.bound, c.source)
                            : vumo::window::pictureTargetSize(c.bound, c.source);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(ThumbnailSizeTest, ScalingTruncatesToWholePixelsAndRefusesSidesBelowOne) {
  using vumo::window::ThumbnailMaker;
  const auto source = uniformImage(8, 0xff102030u);
  const auto scaled = ThumbnailMaker::imageByScalingProportionallyToSize({101.25, 180}, source);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width(), 101);
  EXPECT_EQ(scaled->height(), 180);
  EXPECT_EQ(ThumbnailMaker::imageByScalingProportionallyToSize({0.9, 180}, source), nullptr);
  EXPECT_EQ(ThumbnailMaker::imageByScalingProportionallyToSize({-5, 10}, source), nullptr);
  EXPECT_EQ(ThumbnailMaker::imageByScalingProportionallyToSize({1e9, 10}, source), nullptr);
  EXPECT_EQ(ThumbnailMaker::imageByScalingProportionallyToSize({10, 10}, nullptr), nullptr);
}

TEST_F(ThumbnailTest, ListedPicturesAndIconsFollowTheBoundsTheHostSet) {
  const uint32_t wide = world.addWindow("Wide", Rect(0, 0, 1600, 900), 0xffcc3322u);
  const uint32_t tall = world.addWindow("Tall", Rect(1000, 0, 450, 800));
  const vumo_windowthumbnail_size image{320, 180}, icon{64, 32};
  vumo_windowthumbnail_set_thumbnailbitmap_size(&image, &icon);

  const auto records = list();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].is_screen);
  EXPECT_STREQ(records[0].title, "desk 1");
  ASSERT_NE(records[0].image, nullptr);
  EXPECT_EQ(records[0].image->width, 320);
  EXPECT_EQ(records[0].image->height, 180);

  const auto *w = find(records, wide);
  ASSERT_TRUE(w && w->image && w->icon);
  EXPECT_EQ(w->window_id2, wide);
  EXPECT_STREQ(w->title, "Wide");
  EXPECT_EQ(w->image->width, 320);
  EXPECT_EQ(w->image->height, 180);
  EXPECT_EQ(w->image->bits_per_pixel, 32);
  EXPECT_EQ(w->image->bytes_per_row, 320 * 4);
  EXPECT_EQ(w->image->length, 320u * 180 * 4);
  EXPECT_EQ(bitmapPixel(*w->image, 160, 90), 0xffcc3322u);
  EXPECT_EQ(w->icon->width, 64);
  EXPECT_EQ(w->icon->height, 64);
  EXPECT_EQ(bitmapPixel(*w->icon, 10, 10), 0xff3366ccu);

  const auto *t = find(records, tall);
  ASSERT_TRUE(t && t->image);
  EXPECT_EQ(t->image->width, 101);  // 180 * 450 / 800 = 101.25
  EXPECT_EQ(t->image->height, 180);

  // A NULL size keeps that bound.
  const vumo_windowthumbnail_size square{100, 100};
  vumo_windowthumbnail_set_thumbnailbitmap_size(nullptr, &square);
  EXPECT_EQ(manager()->thumbnailBounds().image, (Size{320, 180}));
  EXPECT_EQ(manager()->thumbnailBounds().icon, (Size{100, 100}));
}

TEST_F(ThumbnailTest, BadBoundsGiveNoBitmapOrAreCappedWithALogLine) {
  LogCapture log;
  world.addWindow("Wide", Rect(0, 0, 400, 200));
  struct Case {
    const char *what;
    vumo_windowthumbnail_size image;
    bool picture;
    Size kept;
  };
  const Case cases[] = {
      {"zero", {0, 0}, false, {0, 0}},
      {"negative", {-320, -180}, false, {-320, -180}},
      {"one pixel: the short side rounds to nothing", {1, 1}, false, {1, 1}},
      {"huge", {100000, 100000}, true, {4096, 4096}},
  };
  for (const Case &c : cases) {
    vumo_windowthumbnail_set_thumbnailbitmap_size(&c.image, nullptr);
    EXPECT_EQ(manager()->thumbnailBounds().image, c.kept) << c.what;
    if (c.picture) continue;  // a 4096-pixel picture is not worth making here
    for (const auto &record : list()) EXPECT_EQ(record.image != nullptr, c.picture) << c.what;
  }
  EXPECT_TRUE(log.waitForLine("WindowManager", "image size (100000,100000) capped to (4096,4096)"));
}

TEST_F(ThumbnailTest, WithoutPicturesTheListTakesNoSnapshotBeyondThePlainList) {
  for (int i = 0; i < 3; ++i) world.addWindow("W" + std::to_string(i), Rect(100 * i, 0, 300, 200));
  const auto snapshotsOf = [&](auto listing) {
    const int before = world.sim().snapshotCount();
    listing();
    return world.sim().snapshotCount() - before;
  };
  const int plain = snapshotsOf([] {
    int count = 0;
    vumo_screencapture_free_window_list(vumo_screencapture_enum_window_list(0, &count));
  });

  vumo_windowthumbnail_find_windows_async(true);
  std::vector<vumo_windowthumbnail_window_item> records;
  EXPECT_EQ(snapshotsOf([&] { records = list(); }), plain);
  ASSERT_EQ(records.size(), 4u);
  for (const auto &record : records) {
    EXPECT_EQ(record.image, nullptr) << record.title;
    EXPECT_EQ(record.icon != nullptr, !record.is_screen) << record.title;
  }

  // With pictures: exactly one more per window and screen.
  vumo_windowthumbnail_find_windows_async(false);
  EXPECT_EQ(snapshotsOf([&] { records = list(); }), plain + 4);
}

TEST_F(ThumbnailTest, RegisteredIdsArePushedOnTheMainQueueAndUnknownOnesAreNot) {
  pushes.registerWithLibrary();
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 800, 400), 0xff00aa00u);
  std::thread::id mainThread;
  vumo::capture::mainQueue()->async([&] { mainThread = std::this_thread::get_id(); });

  EXPECT_FALSE(vumo_windowthumbnail_register(12345));
  EXPECT_TRUE(vumo_windowthumbnail_register(window));
  EXPECT_TRUE(vumo_windowthumbnail_register(kMainDisplay));
  EXPECT_TRUE(vumo_windowthumbnail_register(window));  // twice: two pushes
  EXPECT_TRUE(vumo_windowthumbnail_unregister(777));    // never registered: nothing to undo
  ThumbnailPushes::drain();

  const auto got = pushes.pushes();
  ASSERT_EQ(got.size(), 3u);
  for (const auto &push : got) {
    EXPECT_EQ(push.status, 5);
    EXPECT_EQ(push.thread, mainThread);
  }
  const vumo_windowthumbnail_window_item &w = *got[0].record;
  EXPECT_EQ(w.window_id, window);
  EXPECT_EQ(w.window_id2, window);
  EXPECT_STREQ(w.title, "Chat");
  EXPECT_FALSE(w.is_screen);
  ASSERT_TRUE(w.image && w.icon);
  EXPECT_EQ(w.image->width, 400);
  EXPECT_EQ(w.image->height, 200);
  EXPECT_EQ(bitmapPixel(*w.image, 200, 100), 0xff00aa00u);

  const vumo_windowthumbnail_window_item &screen = *got[1].record;
  EXPECT_EQ(screen.window_id, kMainDisplay);
  EXPECT_TRUE(screen.is_screen);
  ASSERT_NE(screen.image, nullptr);
  EXPECT_EQ(screen.image->width, 400);  // the whole 1920 x 1080 display
  EXPECT_EQ(screen.image->height, 225);
  EXPECT_EQ(bitmapPixel(*screen.image, 399, 224), kDesktopColor);
}

TEST_F(ThumbnailTest, WithoutAStatusFunctionRegisteringBuildsNothing) {
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  const int before = world.sim().snapshotCount();
  EXPECT_TRUE(vumo_windowthumbnail_register(window));
  ThumbnailPushes::drain();
  // The lookup takes no picture; a built record would have.
  EXPECT_EQ(world.sim().snapshotCount(), before);
}

TEST_F(ThumbnailTest, WindowsWithoutASnapshotAreRefusedOrPushedWithoutAPicture) {
  pushes.registerWithLibrary();
  const uint32_t window = world.addWindow("Short-lived", Rect(10, 10, 300, 200));
  list();
  world.sim().destroyWindow(window);
  EXPECT_FALSE(vumo_windowthumbnail_register(window));

  // Iconified, with no picture to read: the application's icon stands in, in the picture's bound.
  const uint32_t iconified = world.addWindow("Iconified", Rect(10, 10, 300, 200));
  world.sim().updateWindow(iconified, [](auto &w) {
    w.minimized = true;
    w.snapshotFails = true;
  });
  EXPECT_TRUE(vumo_windowthumbnail_register(iconified));
  ThumbnailPushes::drain();
  ASSERT_EQ(pushes.pushes().size(), 1u);
  const vumo_windowthumbnail_bitmap *standIn = pushes.pushes()[0].record->image;
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(standIn->width, 400);
  EXPECT_EQ(bitmapPixel(*standIn, 200, 200), 0xff3366ccu);

  const uint32_t failing = world.addWindow("No picture", Rect(10, 10, 300, 200));
  world.sim().updateWindow(failing, [](auto &w) { w.snapshotFails = true; });
  EXPECT_TRUE(vumo_windowthumbnail_register(failing));
  ThumbnailPushes::drain();
  const auto got = pushes.pushes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].record->image, nullptr);
  EXPECT_NE(got[1].record->icon, nullptr);

  // Listed by title and state alone (wlroots): no place, picture or process to draw from.
  const uint32_t stateOnly = world.addWindow("Terminal", Rect(10, 10, 300, 200));
  world.sim().updateWindow(stateOnly, [](auto &w) {
    w.titleAndStateOnly = true;
    w.bounds = Rect();
    w.ownerPid = 0;
  });
  EXPECT_TRUE(vumo_windowthumbnail_register(stateOnly));
  ThumbnailPushes::drain();
  const auto all = pushes.pushes();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].record->image, nullptr);
  EXPECT_NE(all[2].record->icon, nullptr) << "the owner's icon, found by its name";
}

TEST_F(ThumbnailTest, IconsComeFromTheRunningApplicationThenTheWorkspaceByName) {
  LogCapture log;
  world.sim().addApplication(SimApplication{600, "Iconless", "org.example.iconless", nullptr});
  world.sim().setApplicationPath("Iconless", "/opt/iconless.desktop");
  world.sim().setFileIcon("/opt/iconless.desktop", uniformImage(48, 0xff996600u));
  world.sim().setApplicationPath("Pathonly", "/opt/pathonly.desktop");
  struct Case {
    std::string name;
    uint32_t pixel;  // 0: no icon
    std::string line;
  };
  const Case cases[] = {
      {"Editor", 0xff3366ccu, ""},
      {"Iconless", 0xff996600u, ""},
      {"Pathonly", 0, "Error: Could not find an app with the name \xe2\x80\x9cPathonly\xe2\x80\x9d."},
      {"Nobody", 0, "Could not find an app with the name \xe2\x80\x9cNobody\xe2\x80\x9d."},
  };
  for (const Case &c : cases) {
    vumo_windowthumbnail_bitmap *icon = manager()->iconForAppname(c.name);
    EXPECT_EQ(icon != nullptr, c.pixel != 0) << c.name;
    if (icon) {
      EXPECT_EQ(icon->width, 100) << c.name;
      EXPECT_EQ(bitmapPixel(*icon, 50, 50), c.pixel) << c.name;
      delete[] icon->data;
      delete icon;
    }
    if (!c.line.empty()) {
      EXPECT_TRUE(log.waitForLine("WindowManager", c.line)) << c.name;
    }
  }
}

TEST_F(ThumbnailTest, AHalfTransparentIconKeepsItsPremultipliedAlpha) {
  // Straight red at half opacity, stored premultiplied as 0x80800000.
  world.sim().updateApplication(kEditorPid, [](SimApplication &app) { app.icon = uniformImage(16, 0x80800000u); });
  vumo_windowthumbnail_bitmap *icon = manager()->iconForAppname("Editor");
  ASSERT_NE(icon, nullptr);
  const uint8_t *centre = icon->data + 50 * icon->bytes_per_row + 50 * 4;
  EXPECT_EQ(centre[0], 0x80);  // red, premultiplied
  EXPECT_EQ(centre[1], 0x00);
  EXPECT_EQ(centre[2], 0x00);
  EXPECT_EQ(centre[3], 0x80);  // alpha
  delete[] icon->data;
  delete icon;
}

TEST_F(ThumbnailTest, StatusChecksSeeTransitionsOnceAndShowNeedsAWindow) {
  const uint32_t window = world.addWindow("Doc", Rect(10, 10, 300, 200));
  struct Step {
    const char *what;
    std::function<void()> change;
    bool usable;
  };
  const Step steps[] = {
      {"first check tracks it", [] {}, true},
      {"minimised", [&] { world.sim().updateWindow(window, [](auto &w) { w.minimized = true; }); }, false},
      {"still minimised", [] {}, true},
      {"closed", [&] { world.sim().destroyWindow(window); }, false},
      {"closed, checked again", [] {}, false},
  };
  for (const Step &step : steps) {
    step.change();
    EXPECT_EQ(vumo_windowthumbnail_window_checkStatus(window), step.usable) << step.what;
  }
  EXPECT_FALSE(vumo_windowthumbnail_window_checkStatus(4242));
  EXPECT_FALSE(vumo_windowthumbnail_show_source_window(kMainDisplay, 1)) << "a screen has no window to raise";
  EXPECT_FALSE(vumo_windowthumbnail_show_source_window(world.addWindow("Other", Rect(0, 0, 300, 200)), 3));
  const uint32_t shown = world.addWindow("Shown", Rect(0, 0, 300, 200));
  EXPECT_EQ(VumoWindowThumbnail::sharedInstance()->showSourceWindowWithHandle(shown, 2),
            vumo_windowthumbnail_show_source_window(shown, 2));
}

TEST_F(ThumbnailTest, EveryCallLogsItsNameAndTheForwardedOperation) {
  LogCapture log;
  const uint32_t window = world.addWindow("Logged", Rect(0, 0, 300, 200));
  const vumo_windowthumbnail_size image{320, 180}, icon{64, 64};
  vumo_windowthumbnail_set_thumbnailbitmap_size(&image, &icon);
  vumo_windowthumbnail_register(window);
  vumo_windowthumbnail_unregister(window);
  vumo_windowthumbnail_show_source_window(window, 7);
  vumo_windowthumbnail_window_checkStatus(window);
  int32_t count = 0;
  vumo_windowthumbnail_free_windows(vumo_windowthumbnail_find_windows(&count), count);
  const std::pair<const char *, const char *> lines[] = {
      {"Thumbnail", "vumo_windowthumbnail_set_thumbnailbitmap_size"},
      {"Thumbnail", "image_size(320,180)"},
      {"Thumbnail", "icon_size(64,64)"},
      {"ScreenCaptureImpl", "SetThumbnailSize, image size: 320/180, icon size: 64/64"},
      {"Thumbnail", "vumo_windowthumbnail_register"},
      {"ScreenCaptureImpl", "RegistTargetWindow"},
      {"Thumbnail", "vumo_windowthumbnail_unregister"},
      {"ScreenCaptureImpl", "UnRegistTargetWindow"},
      {"Thumbnail", "vumo_windowthumbnail_show_source_window"},
      {"ScreenCaptureImpl", "ShowTargetWindow"},
      {"Thumbnail", "vumo_windowthumbnail_window_checkStatus"},
      {"ScreenCaptureImpl", "CheckTargetWindow"},
      {"Thumbnail", "vumo_windowthumbnail_find_windows"},
      {"ScreenCaptureImpl", "EnumWindowList"},
      {"Thumbnail", "vumo_windowthumbnail_free_windows"},
  };
  for (const auto &[module, message] : lines) EXPECT_TRUE(log.waitForLine(module, message)) << message;
}

TEST_F(ThumbnailTest, ListsAreFreedWholeWhateverCountTheHostGives) {
  world.addWindow("A", Rect(0, 0, 300, 200));
  EXPECT_EQ(vumo_windowthumbnail_find_windows(nullptr), nullptr);
  vumo_windowthumbnail_free_windows(nullptr, 3);
  for (int32_t wrongCount : {0, 1, -4, 1000}) {
    int32_t count = 0;
    vumo_windowthumbnail_window_item *records = vumo_windowthumbnail_find_windows(&count);
    ASSERT_EQ(count, 2);
    // The sanitizer build sees every bitmap of both records go, or a leak.
    vumo_windowthumbnail_free_windows(records, wrongCount);
  }
}

TEST(ThumbnailBeforeInitTest, FunctionsDoNothingAndTheWrapperListsNothing) {
  SimWorld world;
  world.addWindow("A", Rect(0, 0, 300, 200));
  int32_t count = 7;
  EXPECT_EQ(vumo_windowthumbnail_find_windows(&count), nullptr);
  EXPECT_EQ(count, 7);
  EXPECT_FALSE(vumo_windowthumbnail_register(kMainDisplay));
  EXPECT_FALSE(vumo_windowthumbnail_unregister(kMainDisplay));
  EXPECT_FALSE(vumo_windowthumbnail_window_checkStatus(kMainDisplay));
  EXPECT_FALSE(vumo_windowthumbnail_show_source_window(kMainDisplay, 2));
  const vumo_windowthumbnail_size size{10, 10};
  vumo_windowthumbnail_set_thumbnailbitmap_size(&size, &size);
  EXPECT_TRUE(VumoWindowThumbnail::sharedInstance()->findWindows().empty());
}

// The wrapper's delegate: keeps the models it receives.
class RecordingDelegate : public VumoWindowThumbnailDelegate {
 public:
  void onWindowStatus(int status, const std::shared_ptr<VumoWindowThumbnailModel> &thumbnail,
                      const std::shared_ptr<VumoScreenCaptureWindowModel> &window) override {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back({status, thumbnail, window});
  }
  struct Call {
    int status;
    std::shared_ptr<VumoWindowThumbnailModel> thumbnail;
    std::shared_ptr<VumoScreenCaptureWindowModel> window;
  };
  std::mutex mutex;
  std::vector<Call> received;
};

TEST_F(ThumbnailTest, TheWrapperTurnsPushesIntoModelsForItsDelegate) {
  const auto &wrapper = VumoWindowThumbnail::sharedInstance();
  // Created once per process, possibly before this test's init: register it as the pushes' receiver again.
  vumo_windowthumbnail_reg_window_status_change_notify(vumo_windowthumbnail_window_status_change_notify,
                                                       wrapper.get());
  auto delegate = std::make_shared<RecordingDelegate>();
  wrapper->setDelegate(delegate);
  const uint32_t window = world.addWindow("Notes", Rect(0, 0, 200, 100), 0xff112233u);

  const auto models = wrapper->findWindows();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1]->handle(), window);
  EXPECT_EQ(models[1]->title(), "Notes");
  EXPECT_FALSE(models[1]->image());

  wrapper->registWindowThumbnail(window);
  ThumbnailPushes::drain();
  vumo::capture::mainQueue()->waitForQueued();  // the delegate call is posted once more
  ASSERT_EQ(delegate->received.size(), 1u);
  const auto &call = delegate->received[0];
  EXPECT_EQ(call.status, 5);
  EXPECT_EQ(call.thumbnail->handle(), window);
  EXPECT_EQ(call.window->handle(), window);
  EXPECT_EQ(call.thumbnail->title(), "Notes");
  ASSERT_TRUE(call.thumbnail->image() && call.thumbnail->icon());
  EXPECT_EQ(call.thumbnail->image()->width(), 400);
  EXPECT_EQ(call.thumbnail->image()->height(), 200);
  EXPECT_EQ(call.thumbnail->image()->pixels()[0], 0x11);  // red first
  EXPECT_EQ(call.thumbnail->icon()->width(), 100);

  // A record whose length does not cover its pixels gives the model no picture (and nothing is read).
  vumo_windowthumbnail_window_item *record = vumo::window::newThumbnailRecords(1);
  record->window_id2 = 42;
  record->image = new vumo_windowthumbnail_bitmap{100, 100, 32, 8, new uint8_t[8](), 400, {}};
  vumo_windowthumbnail_window_status_change_notify(5, record, wrapper.get());
  vumo::capture::mainQueue()->waitForQueued();
  ASSERT_EQ(delegate->received.size(), 2u);
  EXPECT_EQ(delegate->received[1].thumbnail->handle(), 42u);
  EXPECT_FALSE(delegate->received[1].thumbnail->image());
  wrapper->setDelegate(nullptr);
}

TEST(ThumbnailImageTest, ImagesFromBytesCopyOrComeOutEmpty) {
  const std::vector<uint8_t> bytes(2 * 3 * 4, 0x7f);
  const auto image = VumoWindowThumbnail::imageRefFromBGRABytes(bytes.data(), {2, 3});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytesPerRow(), 8);
  EXPECT_EQ(image->pixels(), bytes);
  EXPECT_FALSE(VumoWindowThumbnail::imageRefFromBGRABytes(nullptr, {2, 3}));
  EXPECT_FALSE(VumoWindowThumbnail::imageRefFromBGRABytes(bytes.data(), {0, 3}));
  EXPECT_FALSE(VumoWindowThumbnail::imageRefFromBGRABytes(bytes.data(), {1e6, 1e6}));
  const auto empty = VumoWindowThumbnail::imageFromBRGABytes(nullptr, {2, 3});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isEmpty());

}

}  // namespace
