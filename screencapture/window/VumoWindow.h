#pragma once

#include <cstdint>
#include <string>

#include "capture/geometry.h"

namespace vumo::capture {
class Platform;
}

// One capture target: a top-level window of some application, or a whole display ("screen").
// Window bounds are global display coordinates (top-left of the main display, y downwards); a screen's
// bounds are its frame in screen coordinates (bottom-left of the main display, y upwards).
class VumoWindow {
 public:
  using Rect = vumo::capture::Rect;

  const std::string& windowName() const { return windowName_; }
  void setWindowName(std::string name) { windowName_ = std::move(name); }
  const std::string& appName() const { return appName_; }
  void setAppName(std::string name) { appName_ = std::move(name); }
  uint32_t windowID() const { return windowID_; }
  void setWindowID(uint32_t id) { windowID_ = id; }
  bool isScreen() const { return isScreen_; }
  void setIsScreen(bool screen) { isScreen_ = screen; }
  int32_t ownerPID() const { return ownerPID_; }
  void setOwnerPID(int32_t pid) { ownerPID_ = pid; }
  const Rect& windowBounds() const { return windowBounds_; }
  void setWindowBounds(const Rect& bounds) { windowBounds_ = bounds; }
  bool isOnScreen() const { return isOnScreen_; }
  void setIsOnScreen(bool onScreen) { isOnScreen_ = onScreen; }
  double backingScaleFactor() const { return backingScaleFactor_; }
  void setBackingScaleFactor(double factor) { backingScaleFactor_ = factor; }
  bool isActive() const { return isActive_; }
  void setIsActive(bool active) { isActive_ = active; }
  bool isHidden() const { return isHidden_; }
  void setIsHidden(bool hidden) { isHidden_ = hidden; }
  bool isWindowMinimized() const { return isWindowMinimized_; }
  void setIsWindowMinimized(bool minimized) { isWindowMinimized_ = minimized; }
  bool isWindowMoving() const { return isWindowMoving_; }
  void setIsWindowMoving(bool moving) { isWindowMoving_ = moving; }
  bool isDestroyed() const { return isDestroyed_; }
  void setIsDestroyed(bool destroyed) { isDestroyed_ = destroyed; }
  // Known by title and state alone (a wlroots toplevel): no bounds, no picture, no process; its minimised
  // and active flags are the window's own.
  bool isTitleAndStateOnly() const { return isTitleAndStateOnly_; }
  void setIsTitleAndStateOnly(bool only) { isTitleAndStateOnly_ = only; }

  // windowID is the main display's id, on the platform given.
  bool isMainScreen(vumo::capture::Platform& platform) const;
  // The bounds in global display coordinates, worked out on every read (a secondary screen's frame turned
  // top-left) and kept; what the setter stores is replaced by the next read.
  Rect deskBounds(vumo::capture::Platform& platform);
  void setDeskBounds(const Rect& bounds) { deskBounds_ = bounds; }
  // Some display's frame has exactly the size of windowBounds.
  bool isFullScreen(vumo::capture::Platform& platform) const;

 private:
  std::string windowName_;
  std::string appName_;
  uint32_t windowID_ = 0;
  bool isScreen_ = false;
  int32_t ownerPID_ = 0;
  Rect windowBounds_;
  bool isOnScreen_ = false;
  Rect deskBounds_;
  double backingScaleFactor_ = 0;
  bool isActive_ = false;
  bool isHidden_ = false;
  bool isWindowMinimized_ = false;
  bool isWindowMoving_ = false;
  bool isDestroyed_ = false;
  bool isTitleAndStateOnly_ = false;
};
