#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "vumo_screencapture_types.h"

class VumoCaptureSettings;

namespace capture_api_test {

// What a host saw of one frame after reading every byte it was given.
struct ReadFrame {
  int32_t width = 0, height = 0, bytesPerRow = 0, pixelFormat = 0;
  uint32_t length = 0;
  size_t bufferDataSize = 0;  // format 100: what the buffer said it holds
  uint32_t lastPixel = 0;     // the frame's bottom-right pixel, read at data + length - 4
  uint32_t byteSum = 0;       // of every byte read
};

// A host that reads every byte of each frame: `length` bytes from the data, or for format 100 the buffer's
// data size from its base address. Under ASan a frame that claims more than it holds fails here.
class ByteReadingHost {
 public:
  void registerWith(VumoCaptureSettings &settings);
  // Forgets what came so far, then waits for the next frame.
  bool nextFrame(ReadFrame *frame, std::chrono::seconds timeout = std::chrono::seconds(30));

 private:
  static void onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                      uint64_t referenceTime, uint32_t timeScale, void *userData);

  std::mutex mutex_;
  std::condition_variable arrived_;
  bool fresh_ = false;
  ReadFrame latest_;
};

}  // namespace capture_api_test
