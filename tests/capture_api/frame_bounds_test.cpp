// A host that reads every byte it is given of whole, cropped (at each edge) and scaled screen frames, in
// both formats, on the simulated platform and on an X server without MIT-SHM (pictures of exactly the
// display's size, no spare row). Run under ASan, a frame that claims more bytes than it holds fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VumoCaptureSession.h"
#include "VumoCaptureSettings.h"
#include "capture/platform.h"
#include "capture/x11/x11_platform.h"
#include "support/byte_reading_host.h"
#include "support/sim_capture.h"
#include "vumo_test/x_session.h"

using namespace capture_api_test;
using vumo::capture::Monitor;
using vumo::capture::Rect;

namespace {

struct Area {
  const char *name;
  int left, top, width, height;  // 0 x 0: the whole screen
};

// Whole, then a rectangle touching each edge in turn; the last ones touch the bottom at x > 0, where
// the last row of a view ends inside the picture's last row.
std::vector<Area> areasOf(int w, int h) {
  return {{"whole", 0, 0, 0, 0},
          {"left edge", 0, h / 4, w / 4, h / 4},
          {"top edge", w / 4, 0, w / 4, h / 4},
          {"right edge", w - w / 4, h / 4, w / 4, h / 4},
          {"bottom edge", w / 4, h - h / 4, w / 4, h / 4},
          {"bottom right", w - w / 2 + 40, h - h / 2 + 40, w / 2 - 40, h / 2 - 40}};
}

// Captures each area in both formats and checks that the host was told exactly the bytes it may read.
void readEveryFrame(uint32_t display, int pointsWide, int pointsHigh, double scale) {
  auto settings = std::make_shared<VumoCaptureSettings>();
  ByteReadingHost host;
  host.registerWith(*settings);
  const auto session = VumoCaptureSession::initWithSettings(settings);
  session->initCaptureSession();
  session->setFPS(60);
  for (const int format : {VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA, VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER}) {
    session->setFormat(format);
    for (const Area &area : areasOf(pointsWide, pointsHigh)) {
      SCOPED_TRACE(std::string(area.name) + " format " + std::to_string(format));
      const bool whole = area.width == 0;
      if (whole) {
        session->setTargetScreen(display);
      } else {
        session->setTargetRect(display, area.left, area.top, area.width, area.height);
      }
      session->startCapture();
      const int wide = static_cast<int>((whole ? pointsWide : area.width) * scale);
      const int high = static_cast<int>((whole ? pointsHigh : area.height) * scale);
      ReadFrame frame;
      // Frames of the previous area may still be on their way.
      for (int tries = 0; tries < 100; ++tries) {
        ASSERT_TRUE(host.nextFrame(&frame));
        if (frame.width == wide && frame.height == high && frame.pixelFormat == format) break;
      }
      ASSERT_EQ(frame.width, wide);
      ASSERT_EQ(frame.height, high);
      ASSERT_EQ(frame.pixelFormat, format);
      EXPECT_GE(frame.bytesPerRow, wide * 4);
      EXPECT_EQ(frame.length, static_cast<uint32_t>((high - 1) * frame.bytesPerRow + wide * 4));
      if (format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER) {
        EXPECT_EQ(frame.bufferDataSize, frame.length);
      }
      EXPECT_NE(frame.lastPixel >> 24, 0u) << "the last four bytes are the frame's bottom-right pixel";
    }
  }
  session->unInitCaptureSession();
}

TEST(FrameBounds, SimulatedScreensWholeCroppedAndScaled) {
  SimWorld world;
  world.addWindow("corner", Rect(1800, 1000, 120, 80));
  readEveryFrame(kMainDisplay, 1920, 1080, 1.0);
  world.sim().addDisplay(Monitor{kSecondDisplay, Rect(1920, 0, 640, 400), false, 2.0});
  readEveryFrame(kSecondDisplay, 640, 400, 2.0);
}

TEST(FrameBounds, X11ScreenWithoutSharedMemory) {
  vumo::test::XSessionOptions options;
  options.sharedMemory = false;
  options.windowManager = false;
  options.width = 1280;
  options.height = 720;
  const auto x = vumo::test::XSession::start(options);
  auto platform = vumo::capture::x11::createX11Platform(x->display().c_str());
  ASSERT_TRUE(platform);
  vumo::capture::Platform::install(platform);
  const auto displays = platform->displays().displays();
  ASSERT_FALSE(displays.empty());
  readEveryFrame(displays.front().id, 1280, 720, 1.0);
  vumo::capture::Platform::install(nullptr);
}

}  // namespace
