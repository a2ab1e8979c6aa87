// The cursor overlay on the simulated platform: where the cursor lands in window and screen frames, its
// size at the frame's pixel density, clipping, and frames redrawn over black.
#include <gtest/gtest.h>

#include "capture/image/bitmap.h"
#include "capture/image/image_ops.h"
#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowCursor.h"

using namespace vumo::capture;
using vumo::capture::sim::SimPlatform;

namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kBlack = 0xff000000u;
constexpr uint32_t kRed = 0xffcc3322u;

Image::Ptr solid(int width, int height, uint32_t color) {
  auto bitmap = Bitmap::create(width, height);
  bitmap->fillRect(Rect(0, 0, width, height), color);
  return std::move(*bitmap).intoImage();
}

class WindowCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim->addDisplay(Monitor{1, Rect(0, 0, 1920, 1080), true, 1.0});
    Platform::install(sim);
  }
  void TearDown() override { Platform::install(nullptr); }

  void setCursor(double points, int pixels, Point hotSpot = Point{}) {
    sim->setCursor(CursorImage{solid(pixels, pixels, kWhite), Size{points, points}, hotSpot});
  }
  static VumoWindow window(const Rect& bounds) {
    VumoWindow w;
    w.setWindowBounds(bounds);
    return w;
  }
  // Counts the cursor's pixels and their box.
  static Rect whiteBox(const Image& frame, int* count) {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    *count = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        if (frame.pixel(x, y) != kWhite) continue;
        ++*count;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    return *count ? Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1) : Rect();
  }

  std::shared_ptr<SimPlatform> sim = SimPlatform::create();
  VumoWindowCursor cursor{sim};
};

TEST_F(WindowCursorTest, WindowCursorIsScaledToTheFramesDensityWithItsHotSpotOnTheMouse) {
  struct Case {
    int frameScale;
    double cursorPoints;
    int drawn;
  };
  for (const Case& c : {Case{2, 32, 64}, Case{1, 32, 32}, Case{1, 17.5, 17}}) {
    setCursor(c.cursorPoints, 32, Point{4, 0});
    // The mouse 14 points right of and 30 points below the window's top-left corner.
    sim->setMouseLocation(Point{114, 130});
    VumoWindow item = window(Rect(100, 100, 100, 60));
    const auto frame = solid(100 * c.frameScale, 60 * c.frameScale, 0);
    const auto out = cursor.appendMouseCursor(*frame, item);
    ASSERT_TRUE(out);
    int count = 0;
    const Rect box = whiteBox(*out, &count);
    EXPECT_EQ(box.width(), c.drawn) << c.frameScale << " " << c.cursorPoints;
    EXPECT_EQ(box.height(), c.drawn);
    EXPECT_EQ(count, c.drawn * c.drawn);
    // Horizontally the hot spot sits on the mouse; vertically the image's middle is level with it.
    EXPECT_EQ(box.x(), 10 * c.frameScale);
    const int points = static_cast<int>(c.cursorPoints);
    EXPECT_EQ(box.y(), (30 + points / 2 - points) * c.frameScale);
    EXPECT_EQ(out->pixel(0, 0), kBlack);
  }
}

TEST_F(WindowCursorTest, ScreenCursorHangsBelowTheMouseCentredAndIsClippedAtTheLowerLeftCorner) {
  setCursor(32, 32, Point{9, 9});
  VumoWindow screen;
  screen.setIsScreen(true);
  screen.setWindowID(1);
  screen.setWindowBounds(Rect(0, 0, 1920, 1080));
  const auto frame = solid(960, 540, 0);  // a frame at half the screen's size

  sim->setMouseLocation(Point{400, 300});
  int count = 0;
  Rect box = whiteBox(*cursor.appendMouseCursor(*frame, screen), &count);
  EXPECT_EQ(box, Rect(200 - 8, 150, 16, 16));

  sim->setMouseLocation(Point{0, 1080});
  box = whiteBox(*cursor.appendMouseCursor(*frame, screen), &count);
  EXPECT_EQ(count, 0);
}

TEST_F(WindowCursorTest, CursorOnAPartLandsWhereItWouldOnTheWholeFrame) {
  setCursor(32, 32, Point{4, 4});
  sim->setMouseLocation(Point{150, 130});
  VumoWindow item = window(Rect(100, 100, 100, 60));
  const auto frame = solid(200, 120, 0);
  const auto whole = cursor.appendMouseCursor(*frame, item);
  const Rect area(70, 30, 100, 50);
  const auto part = cursor.appendMouseCursor(*cropImage(frame, area), area, Size{200, 120}, item);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->bytesPerRow(), 100 * 4);
  int differing = 0, white = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      differing += part->pixel(x, y) != whole->pixel(x + 70, y + 30);
      white += part->pixel(x, y) == kWhite;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(white, 0);
}

TEST_F(WindowCursorTest, TransparentPartsTurnBlackAndNoCursorStillRedrawsTheFrame) {
  sim->setCursor(std::nullopt);
  auto bitmap = Bitmap::create(20, 10);
  bitmap->fillRect(Rect(2, 0, 18, 10), kRed);
  const auto frame = std::move(*bitmap).intoImage();
  VumoWindow item = window(Rect(0, 0, 20, 10));
  const auto out = cursor.appendMouseCursor(*frame, item);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixel(0, 0), kBlack);
  EXPECT_EQ(out->pixel(1, 9), kBlack);
  EXPECT_EQ(out->pixel(2, 0), kRed);
  EXPECT_EQ(out->pixel(19, 9), kRed);
}

}  // namespace
