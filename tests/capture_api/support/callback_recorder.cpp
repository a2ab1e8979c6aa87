#include "support/callback_recorder.h"

#include <cstring>

#include "vumo_pixel_buffer.h"
#include "vumo_screencapture.h"

namespace capture_api_test {

void CallbackRecorder::registerAll() {
  vumo_screencapture_reg_capture_error_notify(&CallbackRecorder::onError, this);
  vumo_screencapture_reg_captured_frame_available_notify(&CallbackRecorder::onFrame, this);
  vumo_screencapture_reg_mutiple_captured_frame_available_notify(&CallbackRecorder::onWindowFrame, this);
}

void CallbackRecorder::onError(int code, void *userData) {
  auto *self = static_cast<CallbackRecorder *>(userData);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->errors_.push_back(ErrorRecord{code, std::this_thread::get_id()});
  }
  self->changed_.notify_all();
}

void CallbackRecorder::onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                               uint64_t referenceTime, uint32_t timeScale, void *userData) {
  static_cast<CallbackRecorder *>(userData)->frame(data, length, format, referenceTime, timeScale, 0, 3);
}

void CallbackRecorder::onWindowFrame(const void *data, uint32_t length,
                                     const vumo_screencapture_video_frame_format *format, uint64_t referenceTime,
                                     uint32_t timeScale, uint32_t windowId, void *userData) {
  static_cast<CallbackRecorder *>(userData)->frame(data, length, format, referenceTime, timeScale, windowId, 4);
}

void CallbackRecorder::frame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                             uint64_t referenceTime, uint32_t timeScale, uint32_t windowId, int kind) {
  FrameRecord record;
  record.format = *format;
  record.length = length;
  record.referenceTime = referenceTime;
  record.timeScale = timeScale;
  record.windowId = windowId;
  record.thread = std::this_thread::get_id();

  const uint8_t *pixels = static_cast<const uint8_t *>(data);
  int bytesPerRow = format->strides[0];
  VumoPixelBuffer *buffer = nullptr;
  if (format->video_pixel_format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER) {
    buffer = static_cast<VumoPixelBuffer *>(const_cast<void *>(data));
    record.bufferWidth = vumo_pixel_buffer_get_width(buffer);
    record.bufferHeight = vumo_pixel_buffer_get_height(buffer);
    record.bufferBytesPerRow = vumo_pixel_buffer_get_bytes_per_row(buffer);
    record.bufferPixelFormat = vumo_pixel_buffer_get_pixel_format(buffer);
    vumo_pixel_buffer_lock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
    pixels = static_cast<const uint8_t *>(vumo_pixel_buffer_get_base_address(buffer));
    bytesPerRow = static_cast<int>(record.bufferBytesPerRow);
  }
  std::vector<uint8_t> copy;
  if (kind == 3 && pixels && format->width > 0 && format->height > 0) {
    copy.resize(static_cast<size_t>(format->width) * format->height * 4);
    for (int y = 0; y < format->height; ++y) {
      std::memcpy(copy.data() + static_cast<size_t>(y) * format->width * 4,
                  pixels + static_cast<size_t>(y) * bytesPerRow, static_cast<size_t>(format->width) * 4);
    }
  }
  if (buffer) vumo_pixel_buffer_unlock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(record);
    if (!copy.empty()) {
      latest_ = std::move(copy);
      latestWidth_ = format->width;
      latestHeight_ = format->height;
    }
  }
  changed_.notify_all();
}

std::vector<ErrorRecord> CallbackRecorder::errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

std::vector<FrameRecord> CallbackRecorder::frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

size_t CallbackRecorder::frameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

void CallbackRecorder::clearFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  latest_.clear();
  latestWidth_ = latestHeight_ = 0;
}

uint32_t CallbackRecorder::latestPixel(int x, int y) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (x < 0 || y < 0 || x >= latestWidth_ || y >= latestHeight_) return 0;
  const uint8_t *p = latest_.data() + (static_cast<size_t>(y) * latestWidth_ + x) * 4;
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
         p[0];
}

bool CallbackRecorder::waitForFrames(size_t count, std::chrono::seconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

bool CallbackRecorder::waitForErrors(size_t count, std::chrono::seconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return errors_.size() >= count; });
}

bool CallbackRecorder::staysWithoutFrames(std::chrono::milliseconds period) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t before = frames_.size();
  return !changed_.wait_for(lock, period, [&] { return frames_.size() != before; });
}

}  // namespace capture_api_test
