#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "capture/image/bitmap.h"
#include "capture/image/image_ops.h"
#include "support/test_images.h"

using namespace vumo::capture;
using namespace vumo::capture::test_images;

namespace {

constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kOpaqueBlack = 0xff000000u;

TEST(Image, GeometryIsCheckedAndCopiesAreTightlyPacked) {
  std::vector<uint8_t> bytes(64 * 3, 0x11);
  EXPECT_FALSE(Image::copyOf(0, 3, bytes.data(), 64));
  EXPECT_FALSE(Image::copyOf(16, 3, bytes.data(), 60)) << "rows shorter than width * 4";
  EXPECT_FALSE(Image::copyOf(15, 3, bytes.data(), 62)) << "rows not on whole pixels";
  EXPECT_FALSE(Image::copyOf(4, 3, nullptr, 16));
  auto image = Image::copyOf(10, 3, bytes.data(), 64);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytesPerRow(), 40);
  EXPECT_EQ(image->pixel(9, 2), 0x11111111u);
}

struct CropCase {
  const char* what;
  Rect area;
  Rect expected;  // in source pixels; empty: no image
};

TEST(CropImage, ClipsToTheImageAndKeepsThePixelsOfTheirPlace) {
  const auto source = coordinateImage(100, 80);
  const CropCase cases[] = {
      {"inside", Rect(10, 20, 30, 40), Rect(10, 20, 30, 40)},
      {"over the right and bottom edges", Rect(90, 70, 50, 50), Rect(90, 70, 10, 10)},
      {"over the top-left corner", Rect(-5, -8, 20, 20), Rect(0, 0, 15, 12)},
      {"larger than the image", Rect(-10, -10, 500, 500), Rect(0, 0, 100, 80)},
      {"fractional, widened to whole pixels", Rect(10.5, 20.25, 9.0, 9.5), Rect(10, 20, 10, 10)},
      {"wholly outside", Rect(100, 0, 20, 20), Rect()},
      {"empty", Rect(10, 10, 0, 5), Rect()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cropped = cropImage(source, c.area);
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(cropped);
      continue;
    }
    ASSERT_TRUE(cropped);
    ASSERT_EQ(cropped->width(), c.expected.width());
    ASSERT_EQ(cropped->height(), c.expected.height());
    const int x0 = int(c.expected.x()), y0 = int(c.expected.y());
    for (int y : {0, cropped->height() - 1})
      for (int x : {0, cropped->width() - 1}) EXPECT_EQ(cropped->pixel(x, y), coordinatePixel(x0 + x, y0 + y));
  }
}

TEST(CropImage, ACropOutlivesItsSource) {
  auto source = coordinateImage(50, 50);
  auto cropped = cropImage(source, Rect(10, 10, 5, 5));
  source.reset();
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cropped->pixel(4, 4), coordinatePixel(14, 14));
}

struct DrawRectCase {
  Size source, output;
  ScaleMode mode;
  Rect expected;
};

TEST(ScaledDrawRect, FitFillAndStretchPlaceTheSource) {
  const DrawRectCase cases[] = {
      {{1000, 1000}, {1280, 720}, ScaleMode::Fit, Rect(280, 0, 720, 720)},
      {{1000, 1000}, {1280, 720}, ScaleMode::Fill, Rect(0, -280, 1280, 1280)},
      {{1000, 1000}, {1280, 720}, ScaleMode::Stretch, Rect(0, 0, 1280, 720)},
      {{1920, 1080}, {1280, 720}, ScaleMode::Fit, Rect(0, 0, 1280, 720)},
      {{1920, 1080}, {1000, 1000}, ScaleMode::Fit, Rect(0, 218.75, 1000, 562.5)},
      {{1920, 1080}, {1000, 1000}, ScaleMode::Fill, Rect(-388.8888888888889, 0, 1777.7777777777778, 1000)},
      {{400, 300}, {800, 800}, ScaleMode::Fit, Rect(0, 100, 800, 600)},  // enlarging
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " into " << c.output.width
                                    << "x" << c.output.height << " mode " << int(c.mode));
    const Rect r = scaledDrawRect(c.source, c.output, c.mode);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
  }
}

TEST(ScaleImage, FitDrawsTheWholeFrameCentredBetweenZeroBars) {
  const auto frame = solidImage(1000, 1000, kRed);
  for (auto filter : {ScaleFilter::Bilinear, ScaleFilter::HighQuality}) {
    auto out = scaleImage(*frame, 1280, 720, ScaleMode::Fit, filter);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 1280);
    ASSERT_EQ(out->height(), 720);
    EXPECT_EQ(out->bytesPerRow(), 1280 * 4);
    for (int y : {0, 360, 719}) {
      EXPECT_EQ(out->pixel(0, y), 0u);
      EXPECT_EQ(out->pixel(279, y), 0u);
      // Edge pixels are not faded by the filter reaching outside the source.
      EXPECT_EQ(out->pixel(280, y), kRed);
      EXPECT_EQ(out->pixel(999, y), kRed);
      EXPECT_EQ(out->pixel(1000, y), 0u);
      EXPECT_EQ(out->pixel(1279, y), 0u);
    }
  }
}

TEST(ScaleImage, FillCoversTheOutputWithTheCentreAndStretchKeepsTheCorners) {
  // Left half red, right half blue: fill cuts the top and bottom, so the middle column stays the border.
  const auto frame = makeImage(200, 400, [](int x, int) { return x < 100 ? kRed : 0xff0000ffu; });
  auto filled = scaleImage(*frame, 400, 200, ScaleMode::Fill, ScaleFilter::Bilinear);
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->pixel(0, 0), kRed);
  EXPECT_EQ(filled->pixel(195, 199), kRed);
  EXPECT_EQ(filled->pixel(205, 0), 0xff0000ffu);
  EXPECT_EQ(filled->pixel(399, 199), 0xff0000ffu);

  const auto corners = coordinateImage(10, 10);
  auto stretched = scaleImage(*corners, 40, 20, ScaleMode::Stretch, ScaleFilter::Bilinear);
  ASSERT_TRUE(stretched);
  EXPECT_EQ(stretched->pixel(0, 0), coordinatePixel(0, 0));
  EXPECT_EQ(stretched->pixel(39, 19), coordinatePixel(9, 9));
  EXPECT_FALSE(scaleImage(*corners, 0, 20, ScaleMode::Stretch, ScaleFilter::Bilinear));
}

TEST(ScaleImage, HighQualityShrinkingAveragesWhatBilinearSkips) {
  // Thin one-pixel lines every eight pixels: shrinking by eight, bilinear samples between them and
  // loses them; the area filter keeps their share of the light.
  const auto lines = makeImage(256, 256, [](int x, int) { return x % 8 == 0 ? 0xffffffffu : kOpaqueBlack; });
  auto fast = scaleImage(*lines, 32, 32, ScaleMode::Stretch, ScaleFilter::Bilinear);
  auto good = scaleImage(*lines, 32, 32, ScaleMode::Stretch, ScaleFilter::HighQuality);
  ASSERT_TRUE(fast && good);
  int goodLevel = good->pixel(16, 16) & 0xff;
  EXPECT_EQ(fast->pixel(16, 16), kOpaqueBlack);
  EXPECT_GT(goodLevel, 16);
  EXPECT_LT(goodLevel, 64);
}

TEST(Bitmap, OverBlackTurnsTransparencyBlackAndKeepsPremultipliedColour) {
  // A window picture with transparent corners, a translucent shadow and an opaque body.
  const auto frame = makeImage(8, 8, [](int x, int y) {
    if ((x == 0 || x == 7) && (y == 0 || y == 7)) return 0x00000000u;
    if (y == 7) return 0x80400000u;  // half-transparent dark red, premultiplied
    return kRed;
  });
  auto bitmap = Bitmap::overBlack(*frame);
  ASSERT_TRUE(bitmap);
  auto out = std::move(*bitmap).intoImage();
  EXPECT_EQ(out->pixel(0, 0), kOpaqueBlack);
  EXPECT_EQ(out->pixel(7, 0), kOpaqueBlack);
  EXPECT_EQ(out->pixel(3, 7), 0xff400000u);
  EXPECT_EQ(out->pixel(3, 3), kRed);
  EXPECT_EQ(out->bytesPerRow(), frame->bytesPerRow());
}

TEST(Bitmap, DrawsAScaledImageAtAPositionClippedToTheBitmap) {
  // A cursor of 16 x 16 points drawn at 2x, its top-left quarter (green) half outside the frame.
  const auto cursor = makeImage(16, 16, [](int x, int y) { return x < 8 && y < 8 ? 0xff00ff00u : 0x80000080u; });
  auto bitmap = Bitmap::overBlack(*solidImage(40, 30, kRed));
  ASSERT_TRUE(bitmap);
  bitmap->draw(*cursor, Rect(-8, -8, 32, 32), ScaleFilter::Bilinear, BlendMode::Over);
  bitmap->draw(*cursor, Rect(36, 26, 32, 32), ScaleFilter::Bilinear, BlendMode::Over);  // mostly outside
  auto out = std::move(*bitmap).intoImage();
  EXPECT_EQ(out->pixel(0, 0), 0xff00ff00u) << "the visible part starts inside the green quarter";
  // Half-transparent blue over red: blue 0x80, red 0xff * (1 - 0x80/0xff).
  const uint32_t blended = out->pixel(10, 10);
  EXPECT_EQ(blended >> 24, 0xffu);
  EXPECT_NEAR(int((blended >> 16) & 0xff), 0x7f, 1);
  EXPECT_EQ(blended & 0xff, 0x80u);
  EXPECT_EQ(out->pixel(23, 23), blended);
  EXPECT_EQ(out->pixel(24, 24), kRed) << "nothing beyond the drawn rectangle";
  EXPECT_EQ(out->pixel(35, 25), kRed);
  EXPECT_EQ(out->pixel(36, 26), 0xff00ff00u);
}

TEST(Bitmap, RingPaintsBetweenItsCirclesOnly) {
  auto bitmap = Bitmap::create(40, 40);
  ASSERT_TRUE(bitmap);
  bitmap->drawRing(Point{20, 20}, 10, 3, 0xffffffffu);
  auto out = std::move(*bitmap).intoImage();
  EXPECT_EQ(out->pixel(20, 20), 0u) << "centre";
  EXPECT_EQ(out->pixel(28, 20), 0xffffffffu) << "on the ring";
  EXPECT_EQ(out->pixel(39, 20), 0u) << "outside";
}

TEST(PixelRows, ThumbnailAndRgbRowsReorderTheChannels) {
  const auto image = makeImage(2, 2, [](int x, int y) { return 0x80402010u + uint32_t(x + 2 * y); });
  const auto rgba = rgbaRows(*image);
  ASSERT_EQ(rgba.size(), 16u);
  EXPECT_EQ((std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8)),
            (std::vector<uint8_t>{0x40, 0x20, 0x10, 0x80, 0x40, 0x20, 0x11, 0x80}));
  EXPECT_EQ(rgba[12 + 2], 0x13);

  const auto rgb = rgbRows(*image, 8);
  ASSERT_EQ(rgb.size(), 16u);
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 8)),
            (std::vector<uint8_t>{0x40, 0x20, 0x10, 0x40, 0x20, 0x11, 0, 0}));
  EXPECT_EQ(rgb[8 + 5], 0x13);
}

// Depth-24 X pictures: the fourth byte of each pixel is whatever the server left there.
TEST(PaddingAlpha, EveryWayOfReadingTheBytesSeesThemOpaqueWithTheirColours) {
  // Rows longer than their pixels, as in a crop of a wider picture; junk of many values in the padding.
  const int width = 37, height = 9, stride = 48 * 4;
  const auto image = paddedCoordinateImage(width, height, stride, [](int x, int y) { return uint8_t(x * 7 + y); });
  ASSERT_TRUE(image);
  const auto colourAt = [](const uint8_t* rows, size_t bytesPerRow, int x, int y) {
    uint32_t p;
    std::memcpy(&p, rows + y * bytesPerRow + x * 4, 4);
    return p;
  };

  const uint8_t* data = image->data();
  ASSERT_TRUE(data);
  EXPECT_EQ(countNonOpaque(data, width, height, stride), 0u);
  EXPECT_EQ(image->data(), data) << "one copy, kept with the image";
  EXPECT_EQ(image->row(4), data + 4 * stride);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(colourAt(data, stride, x, y), coordinatePixel(x, y)) << x << "," << y;
      ASSERT_EQ(image->pixel(x, y), coordinatePixel(x, y)) << x << "," << y;
    }
    EXPECT_EQ(std::count(data + y * stride + width * 4, data + (y + 1) * stride, 0), stride - width * 4)
        << "the rest of a row holds zeros, not the junk of the stored rows";
  }

  const auto rgba = rgbaRows(*image);
  ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
  EXPECT_EQ(countNonOpaque(rgba.data(), width, height, width * 4), 0u);
  EXPECT_EQ((std::vector<uint8_t>(rgba.begin() + (2 * width + 5) * 4, rgba.begin() + (2 * width + 6) * 4)),
            (std::vector<uint8_t>{5, 2, 0x55, 0xff}));
  const auto rgb = rgbRows(*image, width * 3);
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin() + (2 * width + 5) * 3, rgb.begin() + (2 * width + 6) * 3)),
            (std::vector<uint8_t>{5, 2, 0x55}));

  // What is made from the picture, each with the source pixel its own pixel (0, 0) shows.
  const auto finished = [](std::optional<Bitmap> b) { return b ? std::move(*b).intoImage() : nullptr; };
  auto drawnOver = Bitmap::create(width, height);
  ASSERT_TRUE(drawnOver);
  drawnOver->draw(*image, Rect(0, 0, width, height), ScaleFilter::Bilinear, BlendMode::Over);
  struct Derived {
    const char* what;
    Image::Ptr image;
    int x0, y0;
  };
  const Derived derived[] = {
      {"crop", cropImage(image, Rect(3, 2, 20, 5)), 3, 2},
      {"copy", finished(Bitmap::copyOf(*image)), 0, 0},
      {"over black", finished(Bitmap::overBlack(*image)), 0, 0},
      {"drawn over transparency", finished(std::move(drawnOver)), 0, 0},
  };
  for (const Derived& d : derived) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(d.image);
    ASSERT_TRUE(d.image->data());
    EXPECT_EQ(countNonOpaque(d.image->data(), d.image->width(), d.image->height(), d.image->bytesPerRow()), 0u);
    EXPECT_EQ(colourAt(d.image->data(), d.image->bytesPerRow(), 0, 0), coordinatePixel(d.x0, d.y0));
    EXPECT_EQ(colourAt(d.image->data(), d.image->bytesPerRow(), d.image->width() - 1, d.image->height() - 1),
              coordinatePixel(d.x0 + d.image->width() - 1, d.y0 + d.image->height() - 1));
  }
  for (ScaleFilter filter : {ScaleFilter::Bilinear, ScaleFilter::HighQuality}) {
    auto scaled = scaleImage(*image, 74, 5, ScaleMode::Stretch, filter);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(countNonOpaque(scaled->data(), 74, 5, scaled->bytesPerRow()), 0u) << "scaled";
  }
}

TEST(PaddingAlpha, ThreadsAskingForTheBytesAtOnceShareOneOpaqueCopy) {
  const auto image = paddedCoordinateImage(640, 480, 640 * 4, [](int, int) { return uint8_t(0); });
  std::vector<const uint8_t*> seen(6, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = image->data(); });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(seen[0]);
  for (const uint8_t* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(countNonOpaque(seen[0], 640, 480, 640 * 4), 0u);
}

// The mean of each channel over the source area an output pixel covers, computed plainly.
uint32_t areaMean(const Image& source, double x0, double y0, double x1, double y1) {
  double sum[4] = {0, 0, 0, 0}, area = 0;
  for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
    for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
      const double w = (std::min(x + 1.0, x1) - std::max(double(x), x0)) * (std::min(y + 1.0, y1) - std::max(double(y), y0));
      const uint32_t p = source.pixel(x, y);
      for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xff);
      area += w;
    }
  }
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= uint32_t(std::lround(sum[c] / area)) << (8 * c);
  return out;
}

int largestChannelGap(uint32_t a, uint32_t b) {
  int gap = 0;
  for (int c = 0; c < 4; ++c) gap = std::max(gap, std::abs(int((a >> (8 * c)) & 0xff) - int((b >> (8 * c)) & 0xff)));
  return gap;
}

TEST(ScaleImage, HighQualityShrinkIsTheAreaMeanOfEachOutputPixel) {
  struct Case {
    int width, height, outWidth, outHeight;
  };
  // Whole and fractional factors, one axis hardly shrinking, odd sizes, and large factors.
  const Case cases[] = {{96, 64, 64, 32}, {90, 60, 15, 10}, {101, 37, 13, 11}, {40, 40, 37, 7}, {300, 200, 7, 3}};
  const auto sources = {
      makeImage(310, 210, [](int x, int y) { return 0xff000000u | uint32_t(x * 37 ^ y * 91) * 2654435761u >> 8; }),
      paddedCoordinateImage(310, 210, 310 * 4 + 16, [](int x, int y) { return uint8_t(x + y); }),
      makeImage(310, 210, [](int x, int y) { return (x + y) % 3 ? 0x80402010u : 0u; })};  // translucent
  for (const auto& whole : sources) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.outWidth << "x" << c.outHeight);
      const auto source = cropImage(whole, Rect(3, 2, c.width, c.height));
      auto out = scaleImage(*source, c.outWidth, c.outHeight, ScaleMode::Stretch, ScaleFilter::HighQuality);
      ASSERT_TRUE(out);
      const double sx = double(c.width) / c.outWidth, sy = double(c.height) / c.outHeight;
      int worst = 0;
      for (int y = 0; y < c.outHeight; ++y) {
        for (int x = 0; x < c.outWidth; ++x) {
          worst = std::max(worst, largestChannelGap(out->pixel(x, y),
                                                    areaMean(*source, x * sx, y * sy, (x + 1) * sx, (y + 1) * sy)));
        }
      }
      EXPECT_LE(worst, 1);
    }
  }
}

TEST(ScaleImage, ResultsReuseMemoryOnlyOnceTheirHoldersLetGo) {
  const auto source = coordinateImage(64, 64);
  auto first = scaleImage(*source, 16, 16, ScaleMode::Fit, ScaleFilter::HighQuality);
  ASSERT_TRUE(first);
  const uint8_t* firstPixels = first->storedData();
  const uint32_t corner = first->pixel(15, 15);
  // A picture still held keeps its pixels while others of its size are made and dropped.
  const auto other = solidImage(64, 64, kRed);
  for (int i = 0; i < 3; ++i) {
    auto next = scaleImage(*other, 16, 16, ScaleMode::Fit, ScaleFilter::HighQuality);
    ASSERT_TRUE(next);
    EXPECT_NE(next->storedData(), firstPixels);
    EXPECT_EQ(next->pixel(15, 15), kRed);
  }
  EXPECT_EQ(first->pixel(15, 15), corner);
  first.reset();
  auto again = scaleImage(*other, 16, 16, ScaleMode::Fit, ScaleFilter::Bilinear);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->storedData(), firstPixels) << "a released picture's memory serves the next of its size";
  EXPECT_EQ(again->pixel(0, 0), kRed);
}

}  // namespace
