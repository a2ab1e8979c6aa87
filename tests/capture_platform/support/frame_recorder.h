#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pipeline/video_data_output.h"

namespace vumo::capture::test_pipeline {

// Records what a capture session delivers and tells: frames (size, time, queue) and trouble.
class FrameRecorder : public SampleBufferDelegate, public ScreenCapturePipelineObserver {
 public:
  struct Frame {
    size_t width, height;
    int64_t microseconds;
    bool onExpectedQueue;
    uint32_t centrePixel;
  };

  explicit FrameRecorder(std::shared_ptr<SerialQueue> expectedQueue) : queue_(std::move(expectedQueue)) {}

  void captureOutput(const SampleBuffer& sample) override;
  void pipelineRuntimeError(const ScreenCapturePipelineError& error) override;
  void pipelineWasInterrupted() override { ++interruptions; }

  std::vector<Frame> frames() const;
  // The pixel of the last frame (0xAARRGGBB); 0 outside it or before the first frame.
  uint32_t lastFramePixel(int x, int y) const;
  // How many pixels of the last frame have an alpha byte other than 0xff; nullopt before the first frame.
  std::optional<size_t> lastFrameNonOpaquePixels() const;
  size_t frameCount() const;
  // While held, captureOutput blocks: a delegate slower than the frames.
  void hold();
  void release();

  std::atomic<int> runtimeErrors{0};
  std::atomic<int> interruptions{0};

 private:
  std::shared_ptr<SerialQueue> queue_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<Frame> frames_;
  PixelBufferRef last_;
};

}  // namespace vumo::capture::test_pipeline
