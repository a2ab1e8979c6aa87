#include "screencapture/session/screen_path.h"

#include "capture/dispatch/main_queue.h"
#include "capture/platform.h"

using namespace vumo::capture;

std::shared_ptr<ScreenPath> ScreenPath::create(std::shared_ptr<Platform> platform, uint32_t displayId,
                                               FrameHandler onFrame, ErrorHandler onError) {
  auto path =
      std::shared_ptr<ScreenPath>(new ScreenPath(std::move(platform), std::move(onFrame), std::move(onError)));
  const auto &pipeline = path->pipeline_;
  if (pipeline->canSetSessionPreset(ScreenCapturePipeline::kSessionPresetHigh)) {
    pipeline->setSessionPreset(ScreenCapturePipeline::kSessionPresetHigh);
  }
  path->replaceInput(displayId);
  path->output_->setSampleBufferDelegate(path, mainQueue());
  path->output_->setPixelFormat(VUMO_PIXEL_FORMAT_32BGRA);
  if (pipeline->canAddOutput(path->output_)) pipeline->addOutput(path->output_);
  pipeline->setObserver(path);
  return path;
}

ScreenPath::ScreenPath(std::shared_ptr<Platform> platform, FrameHandler onFrame, ErrorHandler onError)
    : onFrame_(std::move(onFrame)),
      onError_(std::move(onError)),
      platform_(std::move(platform)),
      pipeline_(ScreenCapturePipeline::create(platform_)),
      output_(VideoDataOutput::create()) {}

std::shared_ptr<ScreenInput> ScreenPath::screenInput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return input_;
}

void ScreenPath::replaceInput(uint32_t displayId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (input_) pipeline_->removeInput(input_);
  input_ = ScreenInput::create(platform_, displayId);
  if (input_ && pipeline_->canAddInput(input_)) pipeline_->addInput(input_);
}

void ScreenPath::setMinFrameDuration(int32_t fps) {
  // 1/0 would be no pace at all: the input would read the display as fast as it can.
  if (fps <= 0) return;
  if (const auto input = screenInput()) input->setMinFrameDuration(MediaTime{1, fps});
}

void ScreenPath::setCapturesCursor(bool captures) {
  if (const auto input = screenInput()) input->setCapturesCursor(captures);
}

void ScreenPath::setCapturesMouseClicks(bool captures) {
  if (const auto input = screenInput()) input->setCapturesMouseClicks(captures);
}

void ScreenPath::setCropRect(const Rect &rect) {
  if (const auto input = screenInput()) input->setCropRect(rect);
}

void ScreenPath::captureOutput(const SampleBuffer &sample) {
  if (!sample.pixelBuffer) return;
  onFrame_(ScreenFrame{&*sample.pixelBuffer, sample.presentationTime.value, sample.presentationTime.timescale});
}

void ScreenPath::pipelineRuntimeError(const ScreenCapturePipelineError &error) {
  onError_(error.localizedRecoverySuggestion.empty() ? error.localizedFailureReason
                                                     : error.localizedRecoverySuggestion);
}

void ScreenPath::pipelineWasInterrupted() { onError_(""); }
