#include "frame_recorder.h"

#include <algorithm>
#include <cstring>

#include "vumo_pixel_buffer.h"

namespace vumo_capture {

namespace {

StoredFrame copyOf(const uint8_t *pixels, const vumo_screencapture_video_frame_format &format, int index) {
  StoredFrame stored{index, format.width, format.height, {}};
  stored.bgra.resize(static_cast<size_t>(format.width) * format.height * 4);
  for (int y = 0; y < format.height; ++y) {
    std::memcpy(stored.bgra.data() + static_cast<size_t>(y) * format.width * 4,
                pixels + static_cast<size_t>(y) * format.strides[0], static_cast<size_t>(format.width) * 4);
  }
  return stored;
}

constexpr auto kTick = std::chrono::milliseconds(100);

}  // namespace

FrameRecorder::FrameRecorder(std::vector<FrameSink> sinks, int frameGoal)
    : sinks_(std::move(sinks)), frameGoal_(frameGoal) {}

void FrameRecorder::onFrame(const void *data, uint32_t /*length*/, const vumo_screencapture_video_frame_format *format,
                            uint64_t referenceTime, uint32_t timeScale, void *userData) {
  auto *recorder = static_cast<FrameRecorder *>(userData);
  if (!format || !data) return;
  if (format->video_pixel_format != VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER) {
    recorder->frame(static_cast<const uint8_t *>(data), *format, referenceTime, timeScale);
    return;
  }
  // The buffer is the frame; read it through the accessors.
  auto *buffer = static_cast<VumoPixelBuffer *>(const_cast<void *>(data));
  if (vumo_pixel_buffer_lock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY) != VUMO_PIXEL_BUFFER_SUCCESS) return;
  vumo_screencapture_video_frame_format read = *format;
  read.width = static_cast<int32_t>(vumo_pixel_buffer_get_width(buffer));
  read.height = static_cast<int32_t>(vumo_pixel_buffer_get_height(buffer));
  read.strides[0] = static_cast<int32_t>(vumo_pixel_buffer_get_bytes_per_row(buffer));
  recorder->frame(static_cast<const uint8_t *>(vumo_pixel_buffer_get_base_address(buffer)), read, referenceTime,
                  timeScale);
  vumo_pixel_buffer_unlock(buffer, VUMO_PIXEL_BUFFER_LOCK_READ_ONLY);
}

void FrameRecorder::onError(int errorCode, void *userData) {
  auto *recorder = static_cast<FrameRecorder *>(userData);
  {
    std::lock_guard<std::mutex> lock(recorder->mutex_);
    recorder->summary_.errorCode = errorCode;
  }
  recorder->done_.notify_all();
}

void FrameRecorder::frame(const uint8_t *pixels, const vumo_screencapture_video_frame_format &format,
                          uint64_t referenceTime, uint32_t timeScale) {
  const auto now = std::chrono::steady_clock::now();
  int index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frameGoal_ > 0 && summary_.frames >= frameGoal_) return;
    index = ++summary_.frames;
    if (index == 1) {
      firstArrival_ = now;
      summary_.firstReferenceTime = referenceTime;
    }
    summary_.lastReferenceTime = referenceTime;
    summary_.arrivalSeconds = std::chrono::duration<double>(now - firstArrival_).count();
    summary_.width = format.width;
    summary_.height = format.height;
    summary_.stride = format.strides[0];
    summary_.pixelFormat = format.video_pixel_format;
    summary_.timeScale = timeScale;
  }
  if (pixels && format.width > 0 && format.height > 0) {
    for (const FrameSink &sink : sinks_) {
      if ((index - 1) % sink.every == 0) sink.writer->push(copyOf(pixels, format, index));
    }
  }
  if (frameGoal_ > 0 && index >= frameGoal_) done_.notify_all();
}

void FrameRecorder::waitUntilDone(std::chrono::duration<double> timeout, const std::function<bool()> &keepGoing) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
  std::unique_lock<std::mutex> lock(mutex_);
  auto done = [this] { return summary_.errorCode != 0 || (frameGoal_ > 0 && summary_.frames >= frameGoal_); };
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    done_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kTick), done);
    lock.unlock();
    const bool goOn = keepGoing();
    lock.lock();
    if (!goOn) return;
  }
}

CaptureSummary FrameRecorder::summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return summary_;
}

}  // namespace vumo_capture
