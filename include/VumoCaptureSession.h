#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VumoScreenCaptureModels.h"
#include "vumo_pixel_buffer.h"
#include "vumo_screencapture_export.h"
#include "vumo_screencapture_types.h"

class SessionWindowDelegate;
class VumoCaptureSettings;
class VumoWindowCaptureSession;
struct ScreenFrame;

namespace vumo::capture {
class ScreenCapturePipeline;
class Image;
class PixelBuffer;
class Platform;
class ScreenInput;
class SerialQueue;
class VideoDataOutput;
}  // namespace vumo::capture

// The capture engine: a screen path (the platform's screen input) and a window path, switched by the
// capture source. Frames of either path reach the host through the callback registry (kinds 3 and 4),
// failures as kind 1. State changes run on the serial task queue "com.vumo.screencapture.main.queue" and
// the operations return before they take effect.
class VUMO_SCREENCAPTURE_API VumoCaptureSession : public std::enable_shared_from_this<VumoCaptureSession> {
 public:
  enum CaptureSource : int64_t {
    kCaptureSourceScreen = 0,
    kCaptureSourceScreenRect = 1,
    kCaptureSourceWindow = 2,
    kCaptureSourceNone = 3,
  };

  // Without a registry no event reaches anyone. Without a platform the session uses the one in use.
  static std::shared_ptr<VumoCaptureSession> init();
  static std::shared_ptr<VumoCaptureSession> initWithSettings(std::shared_ptr<VumoCaptureSettings> settings);
  static std::shared_ptr<VumoCaptureSession> initWithSettings(std::shared_ptr<VumoCaptureSettings> settings,
                                                              std::shared_ptr<vumo::capture::Platform> platform);
  ~VumoCaptureSession();
  VumoCaptureSession(const VumoCaptureSession &) = delete;
  VumoCaptureSession &operator=(const VumoCaptureSession &) = delete;

  // Builds both paths; until then every operation below logs "CaptureSession is not inited".
  void initCaptureSession();
  // Waits for the queued work, stops whatever runs and releases both paths.
  void unInitCaptureSession();

  void setFPS(int fps);
  // With no target, raises kind 1 with code 2 before returning.
  void startCapture();
  void stopCapture();
  // Stops the path of the current source at once (for work already on the task queue).
  void stopCaptureByself();
  bool isCapture();
  void setCursorVisible(bool visible);
  void enableMouseClickAnimation(bool enable);

  void setExcludeWindows(const uint32_t *windows, int count, bool add);
  bool setExtraWindows(const uint32_t *windows, int count, bool add);

  bool setTargetWindow(uint32_t window);
  bool setTargetWindowMode(int mode);
  bool setTargetWindowResolutionMode(int mode);
  bool setTargetWindowRectLeft(int left, int top, int width, int height);
  // A rectangle of the current display, in points from its top-left corner; refused when it reaches past
  // the given screen's right or bottom edge.
  bool setTargetRect(uint32_t screen, int left, int top, int width, int height);
  bool setTargetScreen(uint32_t display);

  void setTimeStampOffset(uint64_t offset);
  // Output size of the window path (the screen path delivers what the display shows).
  void setResolutionWidth(int width, int height);

  // Screen frames, from the screen path on the main queue.
  void captureOutput(const ScreenFrame &frame);
  // The screen path failed or was interrupted: kind 1 with code 4.
  void captureSessionRuntimeErrorDidOccur(const std::string &description);
  // Window frames handed in by their handle (the window path itself hands the buffer object).
  void onCapturedWindowImage(VumoPixelBuffer *buffer, uint32_t windowID, uint64_t recordTime);
  void notifyImageRef(VumoPixelBuffer *buffer, uint32_t windowID, uint64_t recordTime);
  // The window path's target is gone: kind 1 with code 3.
  void captureSessionRuntimeErrorOccur();
  // The window path captures another area of the screen: kind 9, unless capture was stopped.
  void notifyCapturedAreaChange(vumo_screencapture_rect rect);

  // A new 24-bit RGB buffer (rows of width * 4 bytes) with the buffer scaled to size, or to its own size
  // when size has no area; the caller releases it. Null on failure.
  static VumoPixelBuffer *cropAndResize(VumoPixelBuffer *buffer, VumoScreenCaptureSize size);
  // (0, 0, width, height) of the buffer.
  static VumoScreenCaptureRect getCropRect(VumoPixelBuffer *buffer);
  // An image over the buffer's pixels, without a copy; the buffer must stay alive and unchanged while
  // the image is used.
  static std::shared_ptr<const vumo::capture::Image> ImageFromPixelBuffer(VumoPixelBuffer *buffer);

  bool isInited() const;
  // 100: frames hand over their pixel buffer; anything else: their bytes.
  int32_t format() const;
  void setFormat(int32_t format);
  uint32_t displayID() const;
  int32_t fps() const;
  // The plain setter; setFPS also applies the rate.
  void setFps(int32_t fps);
  int64_t captureSource() const;
  uint64_t uOffset() const;
  std::shared_ptr<VumoCaptureSettings> settings() const;
  std::shared_ptr<VumoWindowCaptureSession> windowCaptureSession() const;
  std::shared_ptr<vumo::capture::SerialQueue> mainTaskQueue() const;
  // The screen path's platform objects; null before init and after uninit.
  std::shared_ptr<vumo::capture::ScreenCapturePipeline> screenCaptureSession() const;
  std::shared_ptr<vumo::capture::ScreenInput> captureScreenInput() const;
  std::shared_ptr<vumo::capture::VideoDataOutput> captureVideoOutput() const;

 private:
  class Private;
  friend class SessionWindowDelegate;

  bool requireInit() const;
  // Runs work on the task queue while the session exists.
  void post(std::function<void(VumoCaptureSession &)> work);
  // The same for a setter's work, which a later call of that setter replaces while it waits.
  void postSetting(int setting, std::function<void(VumoCaptureSession &)> work);
  void applyFPS(int fps);
  void startCaptureOnQueue();
  // A start from work already on the task queue: at once, so that later queued requests come after it.
  void restartCaptureOnQueue();
  bool retargetWindowPath(int setting, std::function<void(VumoWindowCaptureSession &)> apply);
  void cropScreenInput(uint32_t screen, int left, int top, int width, int height);
  // A window frame from the window path's image queue.
  void onWindowImage(vumo::capture::PixelBuffer &buffer, uint32_t windowID, uint64_t recordTime);
  // Logs and answers false while the window path is not the source.
  bool windowPathIsSource() const;
  // Kind 3 (and 4 with a window id) for a frame, its buffer locked for reading meanwhile.
  void deliverFrame(vumo::capture::PixelBuffer &buffer, uint64_t referenceTime, const uint32_t *windowID);

  VumoCaptureSession(std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform);

  std::unique_ptr<Private> d;
};
