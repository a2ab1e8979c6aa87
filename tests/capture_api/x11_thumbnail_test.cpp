// Thumbnails on a real X session (Xvfb + openbox): pictures show the window's pixels, icons come from
// _NET_WM_ICON or from the desktop entry of the window's class.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "VumoCaptureSession.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/sim_capture.h"
#include "support/thumbnail_pushes.h"
#include "vumo_screencapture.h"
#include "vumo_test/temp_dir.h"
#include "vumo_test/test_client.h"
#include "vumo_test/wait_until.h"
#include "vumo_test/x_session.h"

using capture_api_test::bitmapPixel;
using capture_api_test::librarySession;
using capture_api_test::ThumbnailPushes;
using vumo::test::TestClient;
using vumo::test::TestClientOptions;
using vumo::test::waitUntil;
namespace fs = std::filesystem;

namespace {

class X11ThumbnailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xdgFolder = std::make_unique<vumo::test::TempDir>("vumo-thumbnail-xdg");
    dataHome = xdgFolder->path();
    // Read when the library first opens the display, which happens after this.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    fs::create_directories(dataHome + "/applications");
    std::ofstream(dataHome + "/applications/deskapp.desktop")
        << "[Desktop Entry]\nName=VumoDeskApp\nIcon=" << dataHome << "/deskapp.svg\n";
    std::ofstream(dataHome + "/deskapp.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                                "<rect width='8' height='8' fill='#00ff00'/></svg>";
    session = vumo::test::sharedXSession();
  }
  static void TearDownTestSuite() { xdgFolder.reset(); }
  void TearDown() override { vumo_screencapture_uninit(); }

  static std::unique_ptr<TestClient> launch(const std::string &wmClass, uint32_t rgb, int iconSize) {
    TestClientOptions options;
    options.title = wmClass + " window";
    options.wmClass = wmClass;
    options.rgb = rgb;
    options.x = 200;
    options.y = 150;
    options.width = 320;
    options.height = 240;
    options.iconSize = iconSize;
    return TestClient::launch(*session, options);
  }

  // The client's record of a fresh list, once it is listed with a picture; false after a generous wait.
  bool listed(uint32_t window, const std::function<void(const vumo_windowthumbnail_window_item &)> &check) {
    bool found = false;
    waitUntil([&] {
      int32_t count = 0;
      vumo_windowthumbnail_window_item *records = vumo_windowthumbnail_find_windows(&count);
      for (int32_t i = 0; records && i < count; ++i) {
        if (records[i].window_id != window || !records[i].image) continue;
        check(records[i]);
        found = true;
      }
      vumo_windowthumbnail_free_windows(records, count);
      return found;
    });
    return found;
  }

  static inline std::unique_ptr<vumo::test::TempDir> xdgFolder;
  static inline std::string dataHome;
  static inline std::shared_ptr<vumo::test::XSession> session;
};

TEST_F(X11ThumbnailTest, PictureShowsTheWindowAndTheIconIsItsNetWmIcon) {
  auto client = launch("VumoIconic", 0xcc3322, 48);
  vumo_screencapture_init();
  EXPECT_TRUE(listed(client->window(), [](const vumo_windowthumbnail_window_item &record) {
    // The frame with openbox's decoration, 320 x 240 inside: landscape, so 400 wide.
    EXPECT_EQ(record.image->width, 400);
    EXPECT_EQ(bitmapPixel(*record.image, record.image->width / 2, record.image->height / 2), 0xffcc3322u);
    ASSERT_NE(record.icon, nullptr);
    EXPECT_EQ(record.icon->width, 100);
    EXPECT_EQ(record.icon->height, 100);
    EXPECT_EQ(bitmapPixel(*record.icon, 50, 50), 0xffcc3322u);
  }));
}

TEST_F(X11ThumbnailTest, AnApplicationThatIsNotRunningGetsTheIconOfItsDesktopEntry) {
  vumo_screencapture_init();
  const auto manager = librarySession()->windowCaptureSession()->windowManager();
  vumo_windowthumbnail_bitmap *icon = manager->iconForAppname("VumoDeskApp");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 100);
  EXPECT_EQ(bitmapPixel(*icon, 50, 50), 0xff00ff00u);
  delete[] icon->data;
  delete icon;
  EXPECT_EQ(manager->iconForAppname("VumoNobody"), nullptr);

  // openbox gives a client without an icon its default one, so such a window still has an icon.
  auto bare = launch("VumoNoIcon", 0x2244aa, 0);
  EXPECT_TRUE(listed(bare->window(), [](const vumo_windowthumbnail_window_item &record) {
    EXPECT_NE(record.icon, nullptr);
  }));
}

TEST_F(X11ThumbnailTest, ARegisteredWindowIsPushedWithItsPicture) {
  auto client = launch("VumoPushed", 0x11aa55, 16);
  vumo_screencapture_init();
  ThumbnailPushes pushes;
  pushes.registerWithLibrary();
  ASSERT_TRUE(listed(client->window(), [](const vumo_windowthumbnail_window_item &) {}));
  ASSERT_TRUE(vumo_windowthumbnail_register(client->window()));
  ThumbnailPushes::drain();
  const auto got = pushes.pushes();
  ASSERT_EQ(got.size(), 1u);
  const vumo_windowthumbnail_window_item &record = *got[0].record;
  EXPECT_EQ(record.window_id, client->window());
  ASSERT_TRUE(record.image && record.icon);
  EXPECT_EQ(bitmapPixel(*record.image, record.image->width / 2, record.image->height / 2), 0xff11aa55u);
}

TEST_F(X11ThumbnailTest, AnIconifiedWindowShowsItsIconAsThePicture) {
  auto client = launch("VumoIconified", 0x8844cc, 32);
  vumo_screencapture_init();
  ASSERT_TRUE(listed(client->window(), [](const vumo_windowthumbnail_window_item &) {}));
  const std::string command = "DISPLAY=" + session->display() + " xdotool windowminimize " +
                              std::to_string(client->window()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The square icon, in the picture's bound, instead of the 320 x 240 window.
  bool iconInstead = false;
  EXPECT_TRUE(waitUntil([&] {
    listed(client->window(), [&](const vumo_windowthumbnail_window_item &record) {
      iconInstead = record.image->width == 400 && record.image->height == 400 &&
                    bitmapPixel(*record.image, 200, 200) == 0xff8844ccu;
    });
    return iconInstead;
  }));
}

}  // namespace
