// The session's class utilities on pixel buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VumoCaptureSession.h"
#include "capture/image/image.h"
#include "capture/pixel_buffer/pixel_buffer.h"

using vumo::capture::PixelBufferReadLock;
using vumo::capture::PixelBufferRef;

namespace {

// 4 x 2 BGRA: the left half red, the right half blue, rows padded to 20 bytes.
PixelBufferRef redBlueBuffer() {
  PixelBufferRef buffer = vumo::capture::createPixelBuffer(4, 2, VUMO_PIXEL_FORMAT_32BGRA, 20);
  vumo_pixel_buffer_lock(buffer.get(), 0);
  auto *rows = static_cast<uint8_t *>(vumo_pixel_buffer_get_base_address(buffer.get()));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t *p = rows + y * 20 + x * 4;
      const bool red = x < 2;
      p[0] = red ? 0 : 255;  // blue
      p[1] = 0;
      p[2] = red ? 255 : 0;  // red
      p[3] = 255;
    }
  }
  vumo_pixel_buffer_unlock(buffer.get(), 0);
  return buffer;
}

// Which of red and blue a 24-bit pixel shows (the scaling filter may blend a little across the edge);
// green must stay out.
char dominantAt(VumoPixelBuffer *buffer, int x, int y) {
  const PixelBufferReadLock lock(buffer);
  const uint8_t *p = lock.data() + y * vumo_pixel_buffer_get_bytes_per_row(buffer) + x * 3;
  if (p[1] != 0) return '?';
  if (p[0] > 192 && p[2] < 64) return 'r';
  if (p[2] > 192 && p[0] < 64) return 'b';
  return '?';
}

TEST(PixelBufferUtilitiesTest, CropAndResizeScalesIntoRgbRowsOfFourBytesAPixel) {
  const PixelBufferRef source = redBlueBuffer();
  struct Case {
    VumoScreenCaptureSize size;
    size_t width, height;
  };
  const Case cases[] = {{{2, 1}, 2, 1}, {{0, 0}, 4, 2}, {{-1, 5}, 4, 2}, {{8, 4}, 8, 4}};
  for (const Case &c : cases) {
    const PixelBufferRef scaled = PixelBufferRef::adopt(VumoCaptureSession::cropAndResize(source.get(), c.size));
    ASSERT_TRUE(scaled) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(vumo_pixel_buffer_get_pixel_format(scaled.get()), VUMO_PIXEL_FORMAT_24RGB);
    EXPECT_EQ(vumo_pixel_buffer_get_width(scaled.get()), c.width);
    EXPECT_EQ(vumo_pixel_buffer_get_height(scaled.get()), c.height);
    EXPECT_EQ(vumo_pixel_buffer_get_bytes_per_row(scaled.get()), c.width * 4);
    EXPECT_EQ(dominantAt(scaled.get(), 0, 0), 'r');
    EXPECT_EQ(dominantAt(scaled.get(), static_cast<int>(c.width) - 1, static_cast<int>(c.height) - 1), 'b');
    // Behind the three bytes of each pixel the row is zero.
    const PixelBufferReadLock lock(scaled.get());
    for (size_t y = 0; y < c.height; ++y) {
      for (size_t i = c.width * 3; i < c.width * 4; ++i) EXPECT_EQ(lock.data()[y * c.width * 4 + i], 0) << i;
    }
  }
}

TEST(PixelBufferUtilitiesTest, CropAndResizeAveragesTheAreaEachPixelCovers) {
  // One row of greys 0, 90, 180: halved to two pixels of 1.5 source pixels each, then to one of all three.
  PixelBufferRef buffer = vumo::capture::createPixelBuffer(3, 1, VUMO_PIXEL_FORMAT_32BGRA);
  vumo_pixel_buffer_lock(buffer.get(), 0);
  auto *p = static_cast<uint8_t *>(vumo_pixel_buffer_get_base_address(buffer.get()));
  for (int x = 0; x < 3; ++x) std::memset(p + x * 4, 90 * x, 3), p[x * 4 + 3] = 255;
  vumo_pixel_buffer_unlock(buffer.get(), 0);
  const struct {
    VumoScreenCaptureSize size;
    std::vector<uint8_t> grey;
  } cases[] = {{{2, 1}, {30, 150}}, {{1, 1}, {90}}};
  for (const auto &c : cases) {
    const PixelBufferRef scaled = PixelBufferRef::adopt(VumoCaptureSession::cropAndResize(buffer.get(), c.size));
    ASSERT_TRUE(scaled);
    const PixelBufferReadLock lock(scaled.get());
    for (size_t x = 0; x < c.grey.size(); ++x) {
      for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(lock.data()[x * 3 + channel], c.grey[x]) << x;
    }
  }
}

TEST(PixelBufferUtilitiesTest, CropAndResizeRefusesWhatItCannotRead) {
  const PixelBufferRef rgb = vumo::capture::createPixelBuffer(4, 2, VUMO_PIXEL_FORMAT_24RGB);
  EXPECT_EQ(VumoCaptureSession::cropAndResize(nullptr, {2, 2}), nullptr);
  EXPECT_EQ(VumoCaptureSession::cropAndResize(rgb.get(), {2, 2}), nullptr);
  const PixelBufferRef source = redBlueBuffer();
  EXPECT_EQ(VumoCaptureSession::cropAndResize(source.get(), {1e12, 10}), nullptr);
  EXPECT_EQ(VumoCaptureSession::cropAndResize(source.get(), {0.5, 0.5}), nullptr);
}

TEST(PixelBufferUtilitiesTest, CropRectIsTheWholeBuffer) {
  const PixelBufferRef source = redBlueBuffer();
  const VumoScreenCaptureRect rect = VumoCaptureSession::getCropRect(source.get());
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.width, 4);
  EXPECT_EQ(rect.height, 2);
  EXPECT_EQ(VumoCaptureSession::getCropRect(nullptr).width, 0);
}

TEST(PixelBufferUtilitiesTest, ImageSharesThePixelsAndKeepsTheBufferReadableWhileItLives) {
  PixelBufferRef source = redBlueBuffer();
  VumoPixelBuffer *raw = source.get();
  auto image = VumoCaptureSession::ImageFromPixelBuffer(raw);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 4);
  EXPECT_EQ(image->height(), 2);
  EXPECT_EQ(image->bytesPerRow(), 20);
  EXPECT_EQ(image->pixel(0, 1), 0xffff0000u);
  EXPECT_EQ(image->pixel(3, 0), 0xff0000ffu);

  // The image holds the buffer and its read lock, so the pixels outlive the caller's reference.
  VumoPixelBuffer *kept = vumo_pixel_buffer_retain(raw);
  source = PixelBufferRef();
  EXPECT_EQ(image->pixel(1, 1), 0xffff0000u);
  EXPECT_NE(vumo_pixel_buffer_get_base_address(kept), nullptr);
  image.reset();
  EXPECT_EQ(vumo_pixel_buffer_get_base_address(kept), nullptr);
  vumo_pixel_buffer_release(kept);

  EXPECT_EQ(VumoCaptureSession::ImageFromPixelBuffer(nullptr), nullptr);
}

// The utilities take a host's handle and look it up first: a foreign or released one reads nothing.
TEST(PixelBufferUtilitiesTest, ForeignAndReleasedHandlesGiveNothing) {
  int notABuffer[16] = {};
  VumoPixelBuffer *released = redBlueBuffer().get();
  for (VumoPixelBuffer *bad : {reinterpret_cast<VumoPixelBuffer *>(notABuffer), released}) {
    EXPECT_EQ(VumoCaptureSession::cropAndResize(bad, {2, 2}), nullptr);
    EXPECT_EQ(VumoCaptureSession::getCropRect(bad).width, 0);
    EXPECT_EQ(VumoCaptureSession::ImageFromPixelBuffer(bad), nullptr);
  }
  for (int v : notABuffer) EXPECT_EQ(v, 0) << "a foreign pointer was written through";
}

}  // namespace
