// The screen input pipeline on the private Xvfb: a capture session of the main display at full speed,
// one iteration per frame that reaches the delegate. Process CPU covers the session's thread and the
// delegate's; the X server's share is not in it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "capture/pipeline/screen_capture_pipeline.h"
#include "capture/x11/x11_platform.h"
#include "private_xvfb.h"

using namespace vumo::capture;

namespace {

// Takes each frame as a host would: locks its buffer for reading and looks at its first pixel.
class FrameCounter : public SampleBufferDelegate {
 public:
  void captureOutput(const SampleBuffer& sample) override {
    PixelBufferReadLock lock(sample.pixelBuffer.get());
    if (lock.data() != nullptr) benchmark::DoNotOptimize(*lock.data());
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++frames_;
    }
    arrived_.notify_all();
  }

  // False when the frame does not come within a generous time.
  bool waitForFrame(size_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_ >= number; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  size_t frames_ = 0;
};

void ScreenPipelineOnXvfb(benchmark::State& state) {
  auto session = vumo::bench::privateXvfb();
  auto platform = session ? x11::createX11Platform(session->display().c_str()) : nullptr;
  const auto main = platform ? mainDisplay(platform->displays().displays()) : std::nullopt;
  if (!main) {
    state.SkipWithError("no display on Xvfb");
    return;
  }
  auto capture = ScreenCapturePipeline::create(platform);
  auto input = ScreenInput::create(platform, main->id);
  input->setMinFrameDuration(MediaTime{0, 1});
  // The pointer rests in the middle of a fresh Xvfb, so a captured cursor is drawn into every frame.
  input->setCapturesCursor(state.range(0) != 0);
  auto output = VideoDataOutput::create();
  auto counter = std::make_shared<FrameCounter>();
  output->setSampleBufferDelegate(counter, SerialQueue::create("bench.frames"));
  capture->addInput(input);
  capture->addOutput(output);
  capture->startRunning();
  size_t next = 1;
  if (!counter->waitForFrame(next++)) state.SkipWithError("no frame");
  for (auto _ : state) {
    if (!counter->waitForFrame(next++)) {
      state.SkipWithError("frames stopped");
      break;
    }
  }
  capture->stopRunning();
}
BENCHMARK(ScreenPipelineOnXvfb)
    ->ArgName("cursor")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
