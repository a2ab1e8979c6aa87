#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "capture/dispatch/serial_queue.h"
#include "capture/pipeline/incremental_screen_frames.h"
#include "capture/pipeline/screen_input.h"
#include "capture/pipeline/video_data_output.h"

namespace vumo::capture {

class Platform;

struct ScreenCapturePipelineError {
  std::string localizedFailureReason;
  std::string localizedRecoverySuggestion;
};

// Told of a running pipeline's trouble, on the pipeline's own thread.
class ScreenCapturePipelineObserver {
 public:
  virtual ~ScreenCapturePipelineObserver() = default;
  // Frames cannot be made (no input, no display picture); told once until frames flow again.
  virtual void pipelineRuntimeError(const ScreenCapturePipelineError& error) = 0;
  // The display of the input went away; told once until it is back.
  virtual void pipelineWasInterrupted() = 0;
};

// The screen capture pipeline: one screen input, one video data output, frames at the input's pace. Built
// on the platform's display pictures, cursor and mouse, so every backend gets the same pipeline.
class ScreenCapturePipeline : public std::enable_shared_from_this<ScreenCapturePipeline> {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* kSessionPresetHigh = "AVCaptureSessionPresetHigh";

  static std::shared_ptr<ScreenCapturePipeline> create(std::shared_ptr<Platform> platform);
  ~ScreenCapturePipeline();

  // Only the high preset (the display's own resolution) exists for screens.
  bool canSetSessionPreset(const std::string& preset) const { return preset == kSessionPresetHigh; }
  void setSessionPreset(const std::string& preset);
  std::string sessionPreset() const;

  // One input and one output at a time.
  bool canAddInput(const std::shared_ptr<ScreenInput>& input) const;
  void addInput(const std::shared_ptr<ScreenInput>& input);
  void removeInput(const std::shared_ptr<ScreenInput>& input);
  bool canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const;
  void addOutput(const std::shared_ptr<VideoDataOutput>& output);
  void removeOutput(const std::shared_ptr<VideoDataOutput>& output);

  // Inputs and outputs changed between these take effect together at the outermost commit.
  void beginConfiguration();
  void commitConfiguration();

  void startRunning();
  // When it returns, no further frame reaches the delegate (one it is handling may still run).
  void stopRunning();
  bool isRunning() const { return running_; }

  void setObserver(std::weak_ptr<ScreenCapturePipelineObserver> observer);

 private:
  struct Wiring {
    std::shared_ptr<ScreenInput> input;
    std::shared_ptr<VideoDataOutput> output;
  };
  // The input's or the output's place in the wiring.
  template <typename T>
  using Place = std::shared_ptr<T> Wiring::*;
  enum class Trouble { None, RuntimeError, Interrupted };
  struct Outcome {
    Trouble trouble = Trouble::None;
    const char* reason = "";
  };

  explicit ScreenCapturePipeline(std::shared_ptr<Platform> platform);
  template <typename T>
  bool canFill(Place<T> place, const std::shared_ptr<T>& item) const;
  template <typename T>
  void fill(Place<T> place, const std::shared_ptr<T>& item);
  template <typename T>
  void empty(Place<T> place, const std::shared_ptr<T>& item);
  void tick(uint64_t generation);
  // When the frame after one taken at `started` is due.
  Clock::time_point nextSlot(Clock::duration interval, Clock::time_point started);
  // Reads one frame and sends it on; says what went wrong on the way.
  Outcome captureFrame(const Wiring& wiring, uint64_t generation, Clock::time_point taken);
  void report(const Outcome& outcome);
  Wiring wiring() const;

  const std::shared_ptr<Platform> platform_;
  std::shared_ptr<void> pointerWatch_;  // while running; used on queue_ only
  const std::shared_ptr<SerialQueue> queue_;
  mutable std::mutex mutex_;
  Wiring staged_;
  Wiring active_;
  int configurationDepth_ = 0;
  std::string preset_ = kSessionPresetHigh;
  std::weak_ptr<ScreenCapturePipelineObserver> observer_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> generation_{0};
  // Written on the pipeline's queue only (asserted in debug builds).
  Trouble reported_ = Trouble::None;
  Clock::time_point slot_;
  Clock::duration slotInterval_ = Clock::duration::zero();
  IncrementalScreenFrames frames_;
};

}  // namespace vumo::capture
