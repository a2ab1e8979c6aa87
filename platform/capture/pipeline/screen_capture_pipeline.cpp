#include "capture/pipeline/screen_capture_pipeline.h"

#include <cassert>

#include "capture/pipeline/incremental_screen_frames.h"
#include "capture/platform.h"
#include "capture/platform_log.h"

namespace vumo::capture {
namespace {

using Clock = ScreenCapturePipeline::Clock;
constexpr const char* kModule = "ScreenInput";
constexpr int32_t kMicroseconds = 1000000;

Clock::duration durationOf(MediaTime t) {
  if (t.value <= 0 || t.timescale <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(t.value) / t.timescale));
}

MediaTime mediaTime(Clock::time_point t) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch());
  return MediaTime{us.count(), kMicroseconds};
}

}  // namespace

std::shared_ptr<ScreenCapturePipeline> ScreenCapturePipeline::create(std::shared_ptr<Platform> platform) {
  return std::shared_ptr<ScreenCapturePipeline>(new ScreenCapturePipeline(std::move(platform)));
}

ScreenCapturePipeline::ScreenCapturePipeline(std::shared_ptr<Platform> platform)
    : platform_(std::move(platform)), queue_(SerialQueue::create("vumo.capture.screen-input")), frames_(platform_) {}

// The queue goes last: its pending frame tick is dropped and its thread joined.
ScreenCapturePipeline::~ScreenCapturePipeline() { ++generation_; }

void ScreenCapturePipeline::setSessionPreset(const std::string& preset) {
  if (!canSetSessionPreset(preset)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  preset_ = preset;
}

std::string ScreenCapturePipeline::sessionPreset() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return preset_;
}

template <typename T>
bool ScreenCapturePipeline::canFill(Place<T> place, const std::shared_ptr<T>& item) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return item && !(staged_.*place);
}

template <typename T>
void ScreenCapturePipeline::fill(Place<T> place, const std::shared_ptr<T>& item) {
  // Checked and filled under one lock: two callers cannot both find the place free.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!item || staged_.*place) return;
  staged_.*place = item;
  if (configurationDepth_ == 0) active_ = staged_;
}

template <typename T>
void ScreenCapturePipeline::empty(Place<T> place, const std::shared_ptr<T>& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (staged_.*place != item) return;
  (staged_.*place).reset();
  if (configurationDepth_ == 0) active_ = staged_;
}

bool ScreenCapturePipeline::canAddInput(const std::shared_ptr<ScreenInput>& input) const {
  return canFill(&Wiring::input, input);
}
void ScreenCapturePipeline::addInput(const std::shared_ptr<ScreenInput>& input) { fill(&Wiring::input, input); }
void ScreenCapturePipeline::removeInput(const std::shared_ptr<ScreenInput>& input) { empty(&Wiring::input, input); }

bool ScreenCapturePipeline::canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const {
  return canFill(&Wiring::output, output);
}
void ScreenCapturePipeline::addOutput(const std::shared_ptr<VideoDataOutput>& output) { fill(&Wiring::output, output); }
void ScreenCapturePipeline::removeOutput(const std::shared_ptr<VideoDataOutput>& output) {
  empty(&Wiring::output, output);
}

void ScreenCapturePipeline::beginConfiguration() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++configurationDepth_;
}

void ScreenCapturePipeline::commitConfiguration() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (configurationDepth_ > 0) --configurationDepth_;
  if (configurationDepth_ == 0) active_ = staged_;
}

ScreenCapturePipeline::Wiring ScreenCapturePipeline::wiring() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

void ScreenCapturePipeline::setObserver(std::weak_ptr<ScreenCapturePipelineObserver> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

void ScreenCapturePipeline::startRunning() {
  if (running_.exchange(true)) return;
  const uint64_t generation = ++generation_;
  std::weak_ptr<ScreenCapturePipeline> weak = weak_from_this();
  queue_->async([weak, generation] {
    auto self = weak.lock();
    if (!self) return;
    assert(self->queue_->isCurrent());
    self->reported_ = Trouble::None;
    self->slotInterval_ = Clock::duration::zero();
    self->pointerWatch_ = self->platform_->cursor().watchPointer();
    self->tick(generation);
  });
}

void ScreenCapturePipeline::stopRunning() {
  if (!running_.exchange(false)) return;
  // Frames already made carry the old generation and are dropped before their delegate call.
  ++generation_;
  queue_->async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->pointerWatch_.reset();
  });
}

void ScreenCapturePipeline::tick(uint64_t generation) {
  assert(queue_->isCurrent());
  if (generation != generation_) return;
  const Wiring w = wiring();
  const auto started = Clock::now();
  report(captureFrame(w, generation, started));

  const auto interval = durationOf(w.input ? w.input->settings().minFrameDuration : MediaTime{1, 60});
  std::weak_ptr<ScreenCapturePipeline> weak = weak_from_this();
  queue_->asyncAfter(nextSlot(interval, started) - Clock::now(), [weak, generation] {
    if (auto self = weak.lock()) self->tick(generation);
  });
}

// Frames keep to slots at fixed multiples of the interval, so a late wake-up costs that frame only instead
// of pushing every later one back. Slots already missed are skipped, never made up in a burst.
ScreenCapturePipeline::Clock::time_point ScreenCapturePipeline::nextSlot(Clock::duration interval,
                                                                  Clock::time_point started) {
  assert(queue_->isCurrent());
  if (interval <= Clock::duration::zero()) return started;
  if (interval != slotInterval_) {
    slotInterval_ = interval;
    slot_ = started;
  }
  slot_ += interval;
  const auto now = Clock::now();
  if (slot_ <= now) slot_ += ((now - slot_) / interval + 1) * interval;
  return slot_;
}

ScreenCapturePipeline::Outcome ScreenCapturePipeline::captureFrame(const Wiring& w, uint64_t generation,
                                                                   Clock::time_point taken) {
  if (!w.input) return {Trouble::RuntimeError, "The capture session has no screen input"};
  if (!w.output) return {Trouble::RuntimeError, "The capture session has no video output"};
  const auto display = findDisplay(platform_->displays().displays(), w.input->displayId());
  if (!display) return {Trouble::Interrupted, "The display is gone"};
  // A still screen's first frame comes when it changes: until then there is no frame, and no fault.
  if (platform_->displays().awaitsFirstPicture(display->id)) return {};
  const ScreenInput::Settings settings = w.input->settings();
  PointerState pointer;
  if (settings.capturesCursor) pointer.cursor = platform_->cursor().currentCursor();
  if (settings.capturesMouseClicks) {
    const PointerReading reading = platform_->cursor().pointer();
    pointer.location = reading.location;
    pointer.pressedButtons = reading.pressedButtons;
  } else if (settings.capturesCursor) {
    pointer.location = platform_->cursor().mouseLocation();
  }
  const IncrementalScreenFrames::Result made = frames_.next(*display, settings, pointer);
  if (made.readFailed) return {Trouble::RuntimeError, "The display could not be read"};
  const Image::Ptr& frame = made.frame;
  if (!frame) return {Trouble::RuntimeError, "The crop rectangle lies off the display"};

  const VideoDataOutput::Target target = w.output->target();
  if (!target.queue || target.delegate.expired()) return {};
  if (!w.output->beginDelivery()) return {};  // the previous frame is still on its way
  // The buffer wraps the frame's pixels and keeps the frame alive: no copy. The picture's memory is
  // reused for another frame only after the host has released this buffer.
  PixelBufferRef buffer =
      createPixelBufferWithBytes(frame->width(), frame->height(), VUMO_PIXEL_FORMAT_32BGRA,
                                 const_cast<uint8_t*>(frame->data()), frame->bytesPerRow(), [frame] {});
  if (!buffer) {
    w.output->endDelivery();
    return {Trouble::RuntimeError, "No memory for the frame"};
  }
  const SampleBuffer sample{std::move(buffer), mediaTime(taken)};
  std::weak_ptr<ScreenCapturePipeline> weak = weak_from_this();
  target.queue->async([weak, generation, output = w.output, delegate = target.delegate, sample] {
    auto self = weak.lock();
    auto receiver = delegate.lock();
    if (self && receiver && self->generation_ == generation) receiver->captureOutput(sample);
    output->endDelivery();
  });
  return {};
}

void ScreenCapturePipeline::report(const Outcome& outcome) {
  assert(queue_->isCurrent());
  const Trouble trouble = outcome.trouble;
  if (trouble == reported_) return;
  reported_ = trouble;
  if (trouble == Trouble::None) return;
  platformLog(kPlatformLogWarning, kModule, __LINE__, "%s", outcome.reason);
  std::shared_ptr<ScreenCapturePipelineObserver> observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    observer = observer_.lock();
  }
  if (!observer) return;
  if (trouble == Trouble::Interrupted) {
    observer->pipelineWasInterrupted();
  } else {
    observer->pipelineRuntimeError(ScreenCapturePipelineError{outcome.reason, ""});
  }
}

}  // namespace vumo::capture
