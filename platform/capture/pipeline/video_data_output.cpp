#include "capture/pipeline/video_data_output.h"

#include "vumo_pixel_buffer.h"

namespace vumo::capture {

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate,
                                              std::shared_ptr<SerialQueue> queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = Target{std::move(delegate), std::move(queue)};
}

bool VideoDataOutput::setPixelFormat(uint32_t pixelFormat) { return pixelFormat == VUMO_PIXEL_FORMAT_32BGRA; }

VideoDataOutput::Target VideoDataOutput::target() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

}  // namespace vumo::capture
