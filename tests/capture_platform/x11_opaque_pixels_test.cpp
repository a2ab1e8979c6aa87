// Depth-24 pictures come from the server with the alpha byte of each pixel unset. Wherever a host reads
// the bytes of a picture or of a frame, alpha must be 0xff.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/dispatch/main_queue.h"
#include "capture/image/bitmap.h"
#include "capture/image/image_ops.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "support/frame_recorder.h"
#include "support/test_images.h"
#include "support/x11_backend_fixture.h"
#include "support/x_tools.h"
#include "vumo_test/wait_until.h"

using namespace vumo::capture;
using namespace vumo::capture::test_x11;
using vumo::capture::test_images::countNonOpaque;
using vumo::test::waitUntil;

namespace {

constexpr uint32_t kColour = 0xff3366ccu;

std::vector<uint8_t> bytesAt(const uint8_t* rows, size_t bytesPerRow, const Point& p, size_t pixelBytes) {
  const uint8_t* at = rows + size_t(p.y) * bytesPerRow + size_t(p.x) * pixelBytes;
  return std::vector<uint8_t>(at, at + pixelBytes);
}

Image::Ptr finished(std::optional<Bitmap> bitmap) { return bitmap ? std::move(*bitmap).intoImage() : nullptr; }

TEST_F(X11BackendTest, PicturesReadOpaqueThroughTheirBytesAndEverythingMadeOfThem) {
  auto client = launch(clientOptions("Opaque Bytes", kColour & 0xffffff, 250, 150, 400, 300));
  const Rect bounds = listed(client->window())->bounds;
  const Point middle = centre(bounds);
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  ASSERT_TRUE(waitUntil([&] { return pixelAt(platform->displays().displayImage(main->id), middle) == kColour; }));
  const auto display = platform->displays().displayImage(main->id);
  ASSERT_TRUE(display);
  ASSERT_GT(countNonOpaque(display->storedData(), display->width(), display->height(), display->bytesPerRow()), 0u)
      << "the server leaves the alpha byte unset here, so a byte passed on unconverted shows below";

  struct Picture {
    const char* what;
    Image::Ptr image;
  };
  const Picture pictures[] = {
      {"display", display},
      {"screen area", platform->windowImages().screenAreaImage(bounds)},
      {"window", platform->windowImages().windowImage(client->window())},
      {"composition", platform->windowImages().composedImage({client->window()}, bounds)},
      {"crop of the display", cropImage(display, Rect(101, 77, 333, 222))},
      {"display scaled", scaleImage(*display, 1280, 720, ScaleMode::Stretch, ScaleFilter::Bilinear)},
      {"display over black", finished(Bitmap::overBlack(*display))},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.what);
    ASSERT_TRUE(p.image);
    ASSERT_TRUE(p.image->data());
    EXPECT_EQ(countNonOpaque(p.image->data(), p.image->width(), p.image->height(), p.image->bytesPerRow()), 0u)
        << "data()";
    const auto rgba = rgbaRows(*p.image);
    EXPECT_EQ(countNonOpaque(rgba.data(), p.image->width(), p.image->height(), p.image->width() * 4), 0u)
        << "rgbaRows";
  }

  // The colour bytes are the window's, in each reader's order.
  EXPECT_EQ(bytesAt(display->data(), display->bytesPerRow(), middle, 4), (std::vector<uint8_t>{0xcc, 0x66, 0x33, 0xff}));
  EXPECT_EQ(bytesAt(rgbaRows(*display).data(), display->width() * 4, middle, 4),
            (std::vector<uint8_t>{0x33, 0x66, 0xcc, 0xff}));
  EXPECT_EQ(bytesAt(rgbRows(*display, display->width() * 3).data(), display->width() * 3, middle, 3),
            (std::vector<uint8_t>{0x33, 0x66, 0xcc}));
}

TEST_F(X11BackendTest, ScreenFramesReachTheHostOpaqueWholeCroppedAndWithTheCursor) {
  auto client = launch(clientOptions("Opaque Frames", kColour & 0xffffff, 250, 150, 400, 300));
  const Point middle = centre(listed(client->window())->bounds);
  const auto main = mainDisplay(platform->displays().displays());
  ASSERT_TRUE(main);
  // The cursor over the window, so that the frames with the cursor have it drawn into them.
  test_x::run(session->display(),
              "xdotool mousemove " + std::to_string(int(middle.x)) + " " + std::to_string(int(middle.y)));

  struct Case {
    const char* what;
    bool cursor;
    Rect crop;
  };
  const Case cases[] = {
      {"whole display", false, Rect()},
      {"cropped", false, Rect(200, 300, 640, 360)},
      {"with the cursor", true, Rect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto capture = ScreenCapturePipeline::create(platform);
    auto input = ScreenInput::create(platform, main->id);
    ASSERT_TRUE(input);
    input->setMinFrameDuration(MediaTime{1, 30});
    input->setCapturesCursor(c.cursor);
    input->setCropRect(c.crop);
    auto output = VideoDataOutput::create();
    auto recorder = std::make_shared<test_pipeline::FrameRecorder>(mainQueue());
    output->setSampleBufferDelegate(recorder, mainQueue());
    capture->setObserver(recorder);
    capture->addInput(input);
    capture->addOutput(output);
    capture->startRunning();
    const bool framed = waitUntil([&] {
      return recorder->frameCount() >= 2 && (!c.crop.isEmpty() || c.cursor ||
                                             recorder->lastFramePixel(int(middle.x), int(middle.y)) == kColour);
    });
    capture->stopRunning();
    mainQueue()->waitForQueued();
    ASSERT_TRUE(framed);
    EXPECT_EQ(recorder->lastFrameNonOpaquePixels(), std::optional<size_t>(0));
    EXPECT_EQ(recorder->runtimeErrors.load(), 0);
  }
}

}  // namespace
