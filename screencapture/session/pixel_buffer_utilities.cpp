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
using vumo::capture::PixelBuffer;
using vumo::capture::PixelBufferReadLock;
using vumo::capture::PixelBufferRef;

namespace {

// The largest side a pixel buffer may have.
constexpr double kMaxSide = 1 << 15;

}  // namespace

// The class utilities take a host's handle: each looks it up once and works on the buffer from there.

VumoScreenCaptureRect VumoCaptureSession::getCropRect(VumoPixelBuffer *buffer) {
  const PixelBufferRef found = PixelBufferRef::retain(buffer);
  if (!found) return {};
  return VumoScreenCaptureRect{0, 0, static_cast<double>(found->width()), static_cast<double>(found->height())};
}

VumoPixelBuffer *VumoCaptureSession::cropAndResize(VumoPixelBuffer *buffer, VumoScreenCaptureSize size) {
  const PixelBufferRef found = PixelBufferRef::retain(buffer);
  if (!found || found->pixelFormat() != VUMO_PIXEL_FORMAT_32BGRA) return nullptr;
  PixelBuffer &source = *found;
  const PixelBufferReadLock lock(source);
  if (!lock.data()) return nullptr;

  // The crop is the whole buffer.
  const auto cropWidth = static_cast<double>(source.width());
  const auto cropHeight = static_cast<double>(source.height());
  const bool sized = size.width > 0 && size.height > 0;
  const double targetWidth = sized ? size.width : cropWidth;
  const double targetHeight = sized ? size.height : cropHeight;
  if (!(targetWidth >= 1 && targetHeight >= 1 && targetWidth <= kMaxSide && targetHeight <= kMaxSide)) return nullptr;
  const int width = static_cast<int>(targetWidth);
  const int height = static_cast<int>(targetHeight);

  // The source is read in place.
  const Image::Ptr sourceImage = Image::wrap(static_cast<int>(source.width()), static_cast<int>(source.height()),
                                             static_cast<int>(source.bytesPerRow()), lock.data(), nullptr);
  if (!sourceImage) return nullptr;

  // Scaled straight into 24-bit rows, in memory an earlier result of this size gave back; the new buffer
  // owns it.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::shared_ptr<uint8_t> rows = vumo::capture::BufferPool::shared().take(rowBytes * height);
  if (!rows) return nullptr;
  vumo::capture::scaleSeparable(
      *sourceImage, vumo::capture::Rect(0, 0, width, height),
      {rows.get(), static_cast<int>(rowBytes), vumo::capture::OutputPixels::Rgb, 0, 0, width, height});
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
  PixelBufferRef found = PixelBufferRef::retain(buffer);
  if (!found || found->pixelFormat() != VUMO_PIXEL_FORMAT_32BGRA) return nullptr;
  // The image keeps the buffer and a read lock on it for as long as it lives, so its pixels stay valid.
  auto reader = std::make_shared<PixelBufferReadLock>(*found);
  if (!reader->data()) return nullptr;
  struct Owner {
    PixelBufferRef buffer;
    std::shared_ptr<PixelBufferReadLock> lock;
  };
  const PixelBuffer &source = *found;
  auto owner = std::make_shared<Owner>(Owner{std::move(found), reader});
  return Image::wrap(static_cast<int>(source.width()), static_cast<int>(source.height()),
                     static_cast<int>(source.bytesPerRow()), reader->data(), owner);
}
