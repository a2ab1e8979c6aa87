#include "support/byte_reading_host.h"

#include <cstring>

#include "VumoCaptureSettings.h"
#include "vumo_pixel_buffer.h"

namespace capture_api_test {
namespace {

// Touches every byte, so that the sanitizer sees each read.
uint32_t readAll(const uint8_t *bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

}  // namespace

void ByteReadingHost::registerWith(VumoCaptureSettings &settings) {
  settings.registerCallback(VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE, &ByteReadingHost::onFrame, this);
}

void ByteReadingHost::onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                              uint64_t, uint32_t, void *userData) {
  auto *self = static_cast<ByteReadingHost *>(userData);
  ReadFrame frame;
  frame.width = format->width;
  frame.height = format->height;
  frame.bytesPerRow = format->strides[0];
  frame.pixelFormat = format->video_pixel_format;
  frame.length = length;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  size_t readable = length;
  VumoPixelBuffer *buffer = nullptr;
  if (format->video_pixel_format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER) {
    buffer = static_cast<VumoPixelBuffer *>(const_cast<void *>(data));
    vumo_pixel_buffer_lock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
    bytes = static_cast<const uint8_t *>(vumo_pixel_buffer_get_base_address(buffer));
    frame.bufferDataSize = readable = vumo_pixel_buffer_get_data_size(buffer);
  }
  if (bytes && readable >= 4) {
    frame.byteSum = readAll(bytes, readable);
    std::memcpy(&frame.lastPixel, bytes + readable - 4, 4);
  }
  if (buffer) vumo_pixel_buffer_unlock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->latest_ = frame;
    self->fresh_ = true;
  }
  self->arrived_.notify_all();
}

bool ByteReadingHost::nextFrame(ReadFrame *frame, std::chrono::seconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  fresh_ = false;
  if (!arrived_.wait_for(lock, timeout, [this] { return fresh_; })) return false;
  *frame = latest_;
  return true;
}

}  // namespace capture_api_test
