// The capture session's class utilities on pixel buffers: scaling into 24-bit RGB, the crop rectangle, and
// an image over a buffer's pixels.
#include <memory>

#include "VumoCaptureSession.h"
#include "capture/image/buffer_pool.h"
#include "capture/image/image.h"
#include "capture/image/separable_scaler.h"
#include "capture/pixel_buffer/pixel_buffer.h"
#include "screencapture/log/LogPrint.h"

using vumo::capture::Image;
using vumo::capture::PixelBufferReadLock;
using vumo::capture::PixelBufferRef;

namespace {

// The largest side a pixel buffer may have.
constexpr double kMaxSide = 1 << 15;

bool isBgra(VumoPixelBuffer *buffer) {
  return vumo_pixel_buffer_get_pixel_format(buffer) == VUMO_PIXEL_FORMAT_32BGRA;
}

}  // namespace

VumoScreenCaptureRect VumoCaptureSession::getCropRect(VumoPixelBuffer *buffer) {
  if (!buffer) return {};
  return VumoScreenCaptureRect{0, 0, static_cast<double>(vumo_pixel_buffer_get_width(buffer)),
                               static_cast<double>(vumo_pixel_buffer_get_height(buffer))};
}

VumoPixelBuffer *VumoCaptureSession::cropAndResize(VumoPixelBuffer *buffer, VumoScreenCaptureSize size) {
  if (!buffer || !isBgra(buffer)) return nullptr;
  const PixelBufferReadLock lock(buffer);
  if (!lock.data()) return nullptr;

  const VumoScreenCaptureRect crop = getCropRect(buffer);
  const bool sized = size.width > 0 && size.height > 0;
  const double targetWidth = sized ? size.width : crop.width;
  const double targetHeight = sized ? size.height : crop.height;
  if (!(targetWidth >= 1 && targetHeight >= 1 && targetWidth <= kMaxSide && targetHeight <= kMaxSide)) return nullptr;
  const int width = static_cast<int>(targetWidth);
  const int height = static_cast<int>(targetHeight);

  // The crop is the whole buffer, so the source is read in place.
  const auto bytesPerRow = static_cast<int>(vumo_pixel_buffer_get_bytes_per_row(buffer));
  const Image::Ptr source = Image::wrap(static_cast<int>(crop.width), static_cast<int>(crop.height), bytesPerRow,
                                        lock.data(), nullptr);
  if (!source) return nullptr;

  // Scaled straight into 24-bit rows, in memory an earlier result of this size gave back; the new buffer
  // owns it.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::shared_ptr<uint8_t> rows = vumo::capture::BufferPool::shared().take(rowBytes * height);
  if (!rows) return nullptr;
  vumo::capture::scaleSeparable(*source, vumo::capture::Rect(0, 0, width, height),
                                {rows.get(), static_cast<int>(rowBytes), vumo::capture::OutputPixels::Rgb, 0, 0,
                                 width, height});
  PixelBufferRef result = vumo::capture::createPixelBufferWithBytes(width, height, VUMO_PIXEL_FORMAT_24RGB,
                                                                    rows.get(), rowBytes, [rows] {});
  if (!result) {
    LogPrint(vumo::kLogNotice, vumo::log_module::kCaptureSession, __LINE__, "conver failed,code:%d",
             VUMO_PIXEL_BUFFER_ERROR);
    return nullptr;
  }
  return result.release();
}

std::shared_ptr<const Image> VumoCaptureSession::ImageFromPixelBuffer(VumoPixelBuffer *buffer) {
  if (!buffer || !isBgra(buffer)) return nullptr;
  // The image keeps the buffer and a read lock on it for as long as it lives, so its pixels stay valid.
  auto reader = std::make_shared<PixelBufferReadLock>(buffer);
  if (!reader->data()) return nullptr;
  struct Owner {
    PixelBufferRef buffer;
    std::shared_ptr<PixelBufferReadLock> lock;
  };
  auto owner = std::make_shared<Owner>(Owner{PixelBufferRef::retain(buffer), reader});
  return Image::wrap(static_cast<int>(vumo_pixel_buffer_get_width(buffer)),
                     static_cast<int>(vumo_pixel_buffer_get_height(buffer)),
                     static_cast<int>(vumo_pixel_buffer_get_bytes_per_row(buffer)), reader->data(), owner);
}
