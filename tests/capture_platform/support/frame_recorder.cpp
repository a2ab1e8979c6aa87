#include "support/frame_recorder.h"

#include <cstring>

#include "support/test_images.h"

namespace vumo::capture::test_pipeline {

void FrameRecorder::captureOutput(const SampleBuffer& sample) {
  VumoPixelBuffer* b = sample.pixelBuffer.get();
  Frame f{vumo_pixel_buffer_get_width(b), vumo_pixel_buffer_get_height(b),
          sample.presentationTime.value * 1000000 / sample.presentationTime.timescale, queue_->isCurrent(), 0};
  {
    PixelBufferReadLock lock(b);
    if (lock.data() && f.width && f.height) {
      std::memcpy(&f.centrePixel, lock.data() + (f.height / 2) * vumo_pixel_buffer_get_bytes_per_row(b) + (f.width / 2) * 4, 4);
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  frames_.push_back(f);
  last_ = sample.pixelBuffer;
  released_.wait(lock, [this] { return !held_; });
}

void FrameRecorder::pipelineRuntimeError(const ScreenCapturePipelineError& error) {
  if (!error.localizedFailureReason.empty()) ++runtimeErrors;
}

std::vector<FrameRecorder::Frame> FrameRecorder::frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

uint32_t FrameRecorder::lastFramePixel(int x, int y) const {
  std::lock_guard<std::mutex> lock(mutex_);
  VumoPixelBuffer* b = last_.get();
  if (!b || x < 0 || y < 0 || size_t(x) >= vumo_pixel_buffer_get_width(b) || size_t(y) >= vumo_pixel_buffer_get_height(b)) {
    return 0;
  }
  PixelBufferReadLock read(b);
  uint32_t pixel = 0;
  if (read.data()) std::memcpy(&pixel, read.data() + size_t(y) * vumo_pixel_buffer_get_bytes_per_row(b) + size_t(x) * 4, 4);
  return pixel;
}

std::optional<size_t> FrameRecorder::lastFrameNonOpaquePixels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  VumoPixelBuffer* b = last_.get();
  if (!b) return std::nullopt;
  PixelBufferReadLock read(b);
  if (!read.data()) return std::nullopt;
  return test_images::countNonOpaque(read.data(), int(vumo_pixel_buffer_get_width(b)),
                                     int(vumo_pixel_buffer_get_height(b)), vumo_pixel_buffer_get_bytes_per_row(b));
}

size_t FrameRecorder::frameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

void FrameRecorder::hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void FrameRecorder::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

}  // namespace vumo::capture::test_pipeline
