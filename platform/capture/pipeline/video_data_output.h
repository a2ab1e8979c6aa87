#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/sample_buffer.h"

namespace vumo::capture {

class SampleBufferDelegate {
 public:
  virtual ~SampleBufferDelegate() = default;
  // On the queue given with the delegate; the sample is valid during the call (retain its buffer to keep it).
  virtual void captureOutput(const SampleBuffer& sample) = 0;
};

// Hands the frames of a capture session to a delegate on a queue of the delegate's choice. A frame that
// would wait behind one not yet delivered is dropped, so a slow delegate gets the newest frames.
class VideoDataOutput {
 public:
  static std::shared_ptr<VideoDataOutput> create() { return std::shared_ptr<VideoDataOutput>(new VideoDataOutput); }

  void setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate, std::shared_ptr<SerialQueue> queue);
  // Only 32-bit BGRA frames are made; false for any other format.
  bool setPixelFormat(uint32_t pixelFormat);

  struct Target {
    std::weak_ptr<SampleBufferDelegate> delegate;
    std::shared_ptr<SerialQueue> queue;
  };
  Target target() const;

  // Claims the single place for a frame in flight; false while one is still waiting for its delegate.
  bool beginDelivery() { return !delivering_.exchange(true); }
  void endDelivery() { delivering_ = false; }

 private:
  VideoDataOutput() = default;

  mutable std::mutex mutex_;
  Target target_;
  std::atomic<bool> delivering_{false};
};

}  // namespace vumo::capture
