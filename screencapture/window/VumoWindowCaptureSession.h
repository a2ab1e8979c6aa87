#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/image.h"
#include "screencapture/window/VumoWindowCursor.h"

namespace vumo::capture {
class Platform;
class SerialQueue;
class SettingBatch;
}

namespace vumo::window {
struct Composition;
}

class VumoCaptureSettings;
class VumoWindow;
class VumoWindowCaptureSessionDelegate;
class VumoWindowManager;

// The window capture path: the targets (windows, or screens with windows left out), how they are cut and
// scaled, and the start/stop generation of the capture. Ticks and the asynchronous setters run on the
// capture queue "im.vumo.window.capture", so that setters take effect between ticks in call order; the
// target and exclusion lists change at once under a lock, because callers read them back right away, and
// every tick works on a copy taken under that lock. Frames reach the delegate on the image queue
// "im.vumo.window.image".
class VumoWindowCaptureSession : public std::enable_shared_from_this<VumoWindowCaptureSession> {
 public:
  using Rect = vumo::capture::Rect;
  using Size = vumo::capture::Size;

  static std::shared_ptr<VumoWindowCaptureSession> initWithSettings(std::shared_ptr<VumoCaptureSettings> settings,
                                                                    std::shared_ptr<vumo::capture::Platform> platform);
  ~VumoWindowCaptureSession();

  void setDelegate(std::weak_ptr<VumoWindowCaptureSessionDelegate> delegate);
  std::shared_ptr<VumoWindowCaptureSessionDelegate> delegate() const;

  // A start and a stop each begin a new generation; an odd one runs.
  bool isRunning() const;
  void startCapture();
  void stopCapture();

  void setFps(int32_t fps);
  void setTimeStampOffset(uint64_t offset);
  void setCursorVisible(bool visible);
  // Replaces every target by the one window (or screen); always true.
  bool setTargetWindow(uint32_t windowId);
  void setTargetWindowMode(int32_t mode);
  void setTargetWindowResolutionMode(int32_t mode);
  void setResolutionWidth(int32_t width, int32_t height);
  // In points from the window's top-left corner; a zero width or height captures the whole window.
  void setTargetWindowRectLeft(int32_t left, int32_t top, int32_t width, int32_t height);
  // add appends each id (twice if given twice); remove drops every occurrence.
  void setExcludeWindows(const uint32_t *windows, int32_t count, bool add);
  // Adds or removes capture targets; always true.
  bool setExtraWindows(const uint32_t *windows, int32_t count, bool add);

  const std::shared_ptr<VumoWindowManager> &windowManager() const { return windowManager_; }
  const std::shared_ptr<vumo::capture::SerialQueue> &captureQueue() const { return captureQueue_; }
  const std::shared_ptr<vumo::capture::SerialQueue> &imageQueue() const { return imageQueue_; }
  std::vector<uint32_t> excludeWindows() const;
  std::vector<uint32_t> targetWindows() const;
  bool bVisible() const;
  int32_t mode() const;
  int32_t resolutionMode() const;
  Size resolutionSize() const;
  Rect cropRect() const;
  Rect captureRect() const;
  uint32_t captureCount() const { return captureCount_.load(); }
  int32_t Fps() const { return fps_.load(); }
  uint64_t uOffset() const { return uOffset_.load(); }

 private:
  using Image = vumo::capture::Image;
  struct TickSettings;

  VumoWindowCaptureSession(std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform);

  // Capture queue only, like lastImage_.
  void onTimer(uint32_t generation);
  // The next tick of the chain, `delay` from now. One tick at most waits on the capture queue, so a
  // restart's chain takes over the waiting tick of the chain before: when that one comes early it waits
  // on; after a rise of the rate it may come up to one interval of the old rate late, as any rate
  // change does.
  void scheduleTick(uint32_t generation, std::chrono::nanoseconds delay);
  void armTick(std::chrono::nanoseconds delay);
  void onArmedTick();
  void produceFrame(VumoWindow &item, const TickSettings &settings, uint32_t generation);
  // A target the window system gives no picture of fails once per capture, with a log line saying why.
  void refuseWithoutPicture(const VumoWindow &item);
  // The item's whole frame with the cursor drawn on it; nullptr when there is no picture.
  Image::Ptr frameWithCursor(VumoWindow &item, const TickSettings &settings);
  // The same for a composition: the frame before comes again while neither the composition nor the
  // cursor changed.
  Image::Ptr compositionWithCursor(VumoWindow &item, const vumo::window::Composition &composition);
  // The part (points from the screen's top-left corner, inside it) of a screen with the cursor.
  Image::Ptr screenPartWithCursor(VumoWindow &item, const Rect &part);
  void reportCapturedArea(const Rect &area, uint32_t generation);
  // drawnHere: the frame is one this path drew (cursor, scaling), handed over without a copy.
  void handOff(Image::Ptr image, uint32_t windowId, bool drawnHere);

  // Runs `change` on the capture queue while the session still exists. A later change of the same
  // setting (a start or stop counts as one) replaces it while it waits.
  template <typename Change>
  void onCaptureQueueSetting(int setting, Change change);
  // Expects mutex_ to be held.
  void addTargetsLocked(const uint32_t *windows, int32_t count, bool add);

  const std::shared_ptr<VumoCaptureSettings> m_settings;
  const std::shared_ptr<VumoWindowManager> windowManager_;
  const std::shared_ptr<vumo::capture::SerialQueue> captureQueue_;
  const std::shared_ptr<vumo::capture::SerialQueue> imageQueue_;
  const std::unique_ptr<vumo::capture::SettingBatch> settingChanges_;
  VumoWindowCursor windowCursor_;
  Image::Ptr lastImage_;
  // The last composition handed out with the cursor, what it was made of, and the composition's version.
  struct ComposedFrame {
    Image::Ptr frame;
    uint64_t version = 0;
    VumoWindowCursor::Reading cursor;
    Rect bounds;
  };
  ComposedFrame lastComposed_;
  // The tick chain's state, used on the capture queue only.
  bool tickArmed_ = false;
  std::chrono::steady_clock::time_point tickDue_;
  uint32_t tickGeneration_ = 0;
  std::shared_ptr<void> pointerWatch_;  // while capturing; used on the capture queue only
  std::vector<uint32_t> refusedWithoutPicture_;  // this capture's; used on the capture queue only

  std::atomic<uint32_t> captureCount_{0};
  std::atomic<int32_t> fps_{0};
  std::atomic<uint64_t> uOffset_{0};

  mutable std::mutex mutex_;
  std::weak_ptr<VumoWindowCaptureSessionDelegate> delegate_;
  bool bVisible_ = false;
  int32_t mode_ = 1;
  int32_t resolutionMode_ = 0;
  Size resolutionSize_;
  Rect cropRect_;
  Rect captureRect_;
  std::vector<uint32_t> excludeWindows_;
  std::vector<uint32_t> targetWindows_;
};
