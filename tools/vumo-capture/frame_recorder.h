#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "frame_writer.h"
#include "vumo_screencapture_types.h"

namespace vumo_capture {

// What arrived, for the summary.
struct CaptureSummary {
  int frames = 0;
  int width = 0, height = 0, stride = 0, pixelFormat = 0;
  uint32_t timeScale = 0;
  uint64_t firstReferenceTime = 0, lastReferenceTime = 0;
  double arrivalSeconds = 0;  // from the first frame to the last
  int errorCode = 0;          // the last capture error, 0 for none
};

// A writer that gets every n-th frame.
struct FrameSink {
  FrameWriter *writer;
  int every;
};

// Receives the library's frame and error callbacks (user data = the recorder), keeps the summary and hands
// frames to the writers.
class FrameRecorder {
 public:
  FrameRecorder(std::vector<FrameSink> sinks, int frameGoal);

  static void onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                      uint64_t referenceTime, uint32_t timeScale, void *userData);
  static void onError(int errorCode, void *userData);

  // Waits until the frame goal is reached (or, without one, for the time), an error came, or
  // `keepGoing`, asked a few times a second, says to stop.
  void waitUntilDone(std::chrono::duration<double> timeout, const std::function<bool()> &keepGoing);
  CaptureSummary summary() const;

 private:
  void frame(const uint8_t *pixels, const vumo_screencapture_video_frame_format &format, uint64_t referenceTime,
             uint32_t timeScale);

  const std::vector<FrameSink> sinks_;
  const int frameGoal_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  CaptureSummary summary_;
  std::chrono::steady_clock::time_point firstArrival_;
};

}  // namespace vumo_capture
