#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "VumoCaptureSession.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/dispatch/setting_batch.h"
#include "capture/geometry.h"
#include "capture/platform.h"
#include "screencapture/callbacks/callback_gate.h"
#include "screencapture/session/screen_path.h"

class VumoWindowCaptureSessionDelegate;

// The session's state. Scalars that the frame paths read without a lock are atomic; the object references
// are replaced by init and uninit while other threads may read them, so they sit behind objectsMutex.
class VumoCaptureSession::Private {
 public:
  Private(std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform)
      : settings(std::move(settings)), platform(std::move(platform)) {}

  const std::shared_ptr<VumoCaptureSettings> settings;
  // Handed down to both paths.
  const std::shared_ptr<vumo::capture::Platform> platform;

  std::atomic<bool> isInited{false};
  // Set by unInitCaptureSession: the object is not used again.
  std::atomic<bool> released{false};
  std::atomic<int32_t> format{0};
  std::atomic<uint32_t> displayID{0};
  std::atomic<int32_t> fps{0};
  std::atomic<int64_t> captureSource{kCaptureSourceScreen};
  std::atomic<uint64_t> uOffset{0};
  // What the host chose for the cursor and clicks, given to every screen input.
  std::atomic<bool> cursorVisible{true};
  std::atomic<bool> clickAnimation{false};

  // Frames (and captured-area reports) pass through it: stopCapture closes it, startCapture opens it.
  CallbackGate frameGate;

  mutable std::mutex objectsMutex;
  std::shared_ptr<vumo::capture::SerialQueue> mainTaskQueue;
  // The setters' work on mainTaskQueue, bounded however often a host calls them. Made with the queue.
  std::unique_ptr<vumo::capture::SettingBatch> settingChanges;
  std::shared_ptr<ScreenPath> screenPath;
  std::shared_ptr<VumoWindowCaptureSession> windowCaptureSession;
  // Receives the window path's frames and errors for the session, which it holds weakly.
  std::shared_ptr<VumoWindowCaptureSessionDelegate> windowDelegate;

  std::shared_ptr<vumo::capture::SerialQueue> queue() const {
    std::lock_guard<std::mutex> lock(objectsMutex);
    return mainTaskQueue;
  }
  std::shared_ptr<ScreenPath> screen() const {
    std::lock_guard<std::mutex> lock(objectsMutex);
    return screenPath;
  }
  std::shared_ptr<VumoWindowCaptureSession> window() const {
    std::lock_guard<std::mutex> lock(objectsMutex);
    return windowCaptureSession;
  }
  // For the debug-build checks of the work that runs on the task queue only.
  bool onTaskQueue() const {
    const auto queue = this->queue();
    return queue && queue->isCurrent();
  }
};
