#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/geometry.h"
#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/pixel_buffer/pixel_buffer.h"

// One frame of the screen path.
struct ScreenFrame {
  vumo::capture::PixelBuffer *buffer = nullptr;  // valid during the handler only; its size is the display's
  int64_t presentationValue = 0;                 // presentation time = value / timescale seconds
  int32_t presentationTimescale = 0;
};

// The capture session's screen path: the platform's screen capture pipeline with one screen input and a
// BGRA frame output that delivers on the main queue, and the pipeline's runtime errors and interruptions.
class ScreenPath : public vumo::capture::SampleBufferDelegate,
                   public vumo::capture::ScreenCapturePipelineObserver,
                   public std::enable_shared_from_this<ScreenPath> {
 public:
  using FrameHandler = std::function<void(const ScreenFrame &)>;
  // With the platform's description of what went wrong (empty for an interruption).
  using ErrorHandler = std::function<void(const std::string &description)>;

  // The pipeline (preset "high" when it accepts it), an input for the display (when there is such a
  // display), the output; the handlers are called until the path is destroyed.
  static std::shared_ptr<ScreenPath> create(std::shared_ptr<vumo::capture::Platform> platform, uint32_t displayId,
                                            FrameHandler onFrame, ErrorHandler onError);

  const std::shared_ptr<vumo::capture::ScreenCapturePipeline> &captureSession() const { return pipeline_; }
  std::shared_ptr<vumo::capture::ScreenInput> screenInput() const;
  const std::shared_ptr<vumo::capture::VideoDataOutput> &videoOutput() const { return output_; }

  // A new input for the display, with the platform's default settings; none when there is no such display.
  void replaceInput(uint32_t displayId);
  // A rate of 0 or less leaves the input's pace as it is.
  void setMinFrameDuration(int32_t fps);
  void setCapturesCursor(bool captures);
  void setCapturesMouseClicks(bool captures);
  // Display points from its bottom-left corner; an empty rectangle: the whole display.
  void setCropRect(const vumo::capture::Rect &rect);

  void captureOutput(const vumo::capture::SampleBuffer &sample) override;
  void pipelineRuntimeError(const vumo::capture::ScreenCapturePipelineError &error) override;
  void pipelineWasInterrupted() override;

 private:
  ScreenPath(std::shared_ptr<vumo::capture::Platform> platform, FrameHandler onFrame, ErrorHandler onError);

  const FrameHandler onFrame_;
  const ErrorHandler onError_;
  const std::shared_ptr<vumo::capture::Platform> platform_;
  const std::shared_ptr<vumo::capture::ScreenCapturePipeline> pipeline_;
  const std::shared_ptr<vumo::capture::VideoDataOutput> output_;
  mutable std::mutex mutex_;
  std::shared_ptr<vumo::capture::ScreenInput> input_;
};
