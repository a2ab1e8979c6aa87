#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "VumoCaptureSettings.h"
#include "vumo_screencapture_types.h"
#include "vumo_windowthumbnail.h"

class VumoCaptureSession;
class VumoWindow;
namespace vumo::capture {
class Platform;
}
namespace vumo::window {
class ThumbnailMaker;
}
class VumoWindowManager;

// The library-wide object behind the C interface: it owns the capture session and the callback registry.
// Created when the library is loaded and never destroyed. Without a session (before Init, after UnInit)
// an operation logs "Capture Session not exists" and does nothing.
class ScreenCaptureImpl {
 public:
  // The instance made at load time; it uses the platform in use at each call.
  static ScreenCaptureImpl *instance();
  // An object of its own on `platform`, which its lists and its sessions use (tests make such objects).
  explicit ScreenCaptureImpl(std::shared_ptr<vumo::capture::Platform> platform);

  // The main display's id; 0 without displays.
  uint32_t mainDisplayID() const;

  void Init();
  void UnInit();
  void SetLogLevel(int level, const char *folder);

  void SetFPS(int fps);
  void StartCapture();
  void StopCapture();
  bool IsCapture();
  void SetTimeStampOffset(uint64_t offset);
  void SetResolution(int width, int height);
  void SetCursorVisible(bool visible);
  void EnableMouseClickAnimation(bool enable);
  void SetVideoPixelFormat(int format);

  bool SetTargetWindow(uint32_t window);
  bool SetExtraWindows(const uint32_t *windows, int count, bool add);
  bool SetTargetWindowMode(int mode);
  bool SetTargetWindowResolutionMode(int mode);
  bool SetTargetWindowRect(int left, int top, int width, int height);
  void SetExcludedWindows(const uint32_t *windows, int count, bool add);
  bool SetTargetRect(uint32_t screen, int left, int top, int width, int height);
  bool SetTargetScreen(uint32_t screen);
  // All zero when the window is not known.
  vumo_screencapture_rect GetWindowRect(uint32_t window);

  // Never null; *count is the number of items (0 without displays).
  vumo_screencapture_screen_item *EnumScreenList(uint32_t *count);
  void FreeScreenList(vumo_screencapture_screen_item *list);
  // Screens, then capturable windows, each with its icon and, unless withoutImages, its picture; never
  // null; *count is the number of records.
  vumo_windowthumbnail_window_item *EnumWindowList(int *count, bool withoutImages);
  // The list knows its length: count is only compared with it.
  void FreeWindowList(vumo_windowthumbnail_window_item *list, int count);

  // The thumbnail interface (ScreenCaptureImplThumbnail.cpp).
  bool SetThumbnailSize(const vumo_windowthumbnail_size *imageSize, const vumo_windowthumbnail_size *iconSize);
  bool RegistTargetWindow(uint32_t window);
  bool UnRegistTargetWindow(uint32_t window);
  bool ShowTargetWindow(uint32_t window, int command);
  // The status check without notifications.
  bool CheckTargetWindow(uint32_t window);

  void registerCallback(int kind, VumoCaptureSettings::Callback function, void *userData);

  std::shared_ptr<VumoCaptureSession> session() const;
  std::shared_ptr<VumoCaptureSettings> settings() const;

 private:
  std::shared_ptr<vumo::capture::Platform> platform() const;
  // The session, or null after logging that there is none.
  std::shared_ptr<VumoCaptureSession> requireSession() const;
  std::shared_ptr<VumoWindowManager> windowManager() const;
  void fillWindowRecord(const vumo::window::ThumbnailMaker &maker, VumoWindow &window, bool withoutImages,
                        vumo_windowthumbnail_window_item &record);
  size_t excludedWindowCount() const;

  // Null for the instance: the platform is looked up when needed, so that one installed later counts.
  const std::shared_ptr<vumo::capture::Platform> platform_;
  // Init and UnInit replace the two references while other threads may be reading them.
  mutable std::mutex mutex_;
  std::shared_ptr<VumoCaptureSession> session_;
  std::shared_ptr<VumoCaptureSettings> settings_;
};
