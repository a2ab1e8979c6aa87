#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "vumo_screencapture_types.h"

namespace capture_api_test {

struct ErrorRecord {
  int code = 0;
  std::thread::id thread;
};

struct FrameRecord {
  vumo_screencapture_video_frame_format format{};
  uint32_t length = 0;
  uint64_t referenceTime = 0;
  uint32_t timeScale = 0;
  uint32_t windowId = 0;  // kind 4 only
  std::thread::id thread;
  // Format 100: what the pixel buffer's accessors said.
  size_t bufferWidth = 0, bufferHeight = 0, bufferBytesPerRow = 0;
  uint32_t bufferPixelFormat = 0;
};

// Registered as the host's callbacks (user data = the recorder); keeps what arrives and the pixels of the
// latest frame.
class CallbackRecorder {
 public:
  // Registers kinds 1, 3 and 4 with the library.
  void registerAll();

  static void onError(int code, void *userData);
  static void onFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                      uint64_t referenceTime, uint32_t timeScale, void *userData);
  static void onWindowFrame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
                            uint64_t referenceTime, uint32_t timeScale, uint32_t windowId, void *userData);

  std::vector<ErrorRecord> errors() const;
  std::vector<FrameRecord> frames() const;
  size_t frameCount() const;
  void clearFrames();
  // 0xAARRGGBB of the latest frame's pixel; 0 outside it.
  uint32_t latestPixel(int x, int y) const;

  // Generous waits for conditions that another thread brings about.
  bool waitForFrames(size_t count, std::chrono::seconds timeout = std::chrono::seconds(30));
  bool waitForErrors(size_t count, std::chrono::seconds timeout = std::chrono::seconds(30));
  // True when no frame arrives for the whole period (for "nothing runs any more").
  bool staysWithoutFrames(std::chrono::milliseconds period);

 private:
  void frame(const void *data, uint32_t length, const vumo_screencapture_video_frame_format *format,
             uint64_t referenceTime, uint32_t timeScale, uint32_t windowId, int kind);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ErrorRecord> errors_;
  std::vector<FrameRecord> frames_;
  std::vector<uint8_t> latest_;
  int latestWidth_ = 0, latestHeight_ = 0;
};

}  // namespace capture_api_test
