#include "screencapture/window/window_frame_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "capture/image/image_ops.h"
#include "screencapture/log/LogPrint.h"

using vumo::capture::Image;
using vumo::capture::PixelBufferRef;
using vumo::capture::Rect;
using vumo::capture::Size;

namespace vumo::window {
namespace {

bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

// The requested size, its larger side brought down to kMaxScaledSide.
Size cappedSize(const Size& size) {
  const double largest = std::max(size.width, size.height);
  if (largest <= kMaxScaledSide) return size;
  const double f = kMaxScaledSide / largest;
  const Size capped{std::max(1.0, std::floor(size.width * f)), std::max(1.0, std::floor(size.height * f))};
  LogPrint(kLogWarning, log_module::kWindowCaptureSession, __LINE__, "resolution %.0fx%.0f capped to %.0fx%.0f",
           size.width, size.height, capped.width, capped.height);
  return capped;
}

}  // namespace

std::optional<Rect> cropArea(const Image& frame, const Rect& crop, double pointsWide) {
  const Rect whole(0, 0, frame.width(), frame.height());
  if (!hasArea(crop) || !(pointsWide > 0)) return whole;
  const double s = frame.width() / pointsWide;
  return capture::intersection(capture::integral(Rect(crop.x() * s, crop.y() * s, crop.width() * s, crop.height() * s)),
                               whole);
}

Image::Ptr scaleFrame(const Image::Ptr& frame, const Size& size, int32_t mode) {
  if (!frame || !(size.width >= 1 && size.height >= 1)) return frame;
  const Size output = cappedSize(size);
  const auto scaleMode = mode == 0 ? capture::ScaleMode::Fit
                         : mode == 1 ? capture::ScaleMode::Fill
                                     : capture::ScaleMode::Stretch;
  return capture::scaleImage(*frame, static_cast<int>(output.width), static_cast<int>(output.height), scaleMode,
                             capture::ScaleFilter::Bilinear);
}

Rect capturedArea(const Rect& windowBounds, const Rect& crop) {
  if (!hasArea(crop)) return windowBounds;
  const auto limited = capture::intersection(Rect(crop.x(), crop.y(), windowBounds.width(), windowBounds.height()), crop);
  if (!limited) return windowBounds;
  return Rect(limited->x() + windowBounds.x(), limited->y() + windowBounds.y(), limited->width(), limited->height());
}

PixelBufferRef frameBuffer(const Image::Ptr& drawn, bool drawnHere) {
  const Image& frame = *drawn;
  const size_t rowBytes = static_cast<size_t>(frame.width()) * 4;
  const size_t length = rowBytes * static_cast<size_t>(frame.height());
  if (drawnHere && static_cast<size_t>(frame.bytesPerRow()) == rowBytes && frame.storedData()) {
    return capture::createPixelBufferWithBytes(frame.width(), frame.height(), VUMO_PIXEL_FORMAT_32BGRA,
                                               const_cast<uint8_t*>(frame.storedData()), rowBytes, [drawn] {});
  }
  std::shared_ptr<uint8_t> bytes(new (std::nothrow) uint8_t[length], std::default_delete<uint8_t[]>());
  if (!bytes) return {};
  // Padding alpha bytes become opaque in the same pass as the copy.
  const bool padding = frame.alphaByte() == Image::AlphaByte::Padding;
  for (int y = 0; y < frame.height(); ++y) {
    uint8_t* out = bytes.get() + static_cast<size_t>(y) * rowBytes;
    std::memcpy(out, frame.storedRow(y), rowBytes);
    if (!padding) continue;
    for (size_t x = 3; x < rowBytes; x += 4) out[x] = 0xff;
  }
  return capture::createPixelBufferWithBytes(frame.width(), frame.height(), VUMO_PIXEL_FORMAT_32BGRA, bytes.get(),
                                             rowBytes, [bytes] {});
}

}  // namespace vumo::window
