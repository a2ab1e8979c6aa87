#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/accessibility_service.h"
#include "capture/cursor_service.h"
#include "capture/display_layout.h"
#include "capture/image/image.h"

namespace vumo::capture::sim {

// All coordinates of the simulated world are backend coordinates: y downwards, origin wherever the test
// puts it. With the main display at (0, 0) they equal global display coordinates.

struct SimDisplay {
  Monitor monitor;
  bool imageFails = false;  // injected failure: no display picture
};

struct SimWindow {
  uint32_t number = 0;  // 0 on add: the next free number
  std::string name;
  std::string ownerName;
  int32_t ownerPid = 0;
  Rect bounds;
  int32_t layer = 0;
  double alpha = 1.0;
  int32_t sharingState = 1;
  bool onScreen = true;
  bool minimized = false;
  bool desktopElement = false;
  uint32_t color = 0xff808080u;  // the content when there is no image
  Image::Ptr content;            // drawn stretched over the bounds
  double scale = 1.0;            // pixels per point of the window's own pictures
  bool snapshotFails = false;    // injected failure: no window picture
  std::chrono::milliseconds snapshotTime{0};  // how long making its picture takes
  bool accessible = true;        // the owner's accessibility windows include it
  // Accessibility attributes that differ from what the window implies; nullopt: the attribute is missing.
  std::map<std::string, std::optional<AXValue>> axOverrides;
  bool hiddenWithApplication = false;  // taken off screen by hiding its application
  bool titleAndStateOnly = false;      // listed as a wlroots desktop lists windows: no place or picture
  bool active = false;                 // its own activation, listed with titleAndStateOnly
};

struct SimApplication {
  int32_t pid = 0;
  std::string localizedName;
  std::string bundleIdentifier;
  Image::Ptr icon;
  bool active = false;
  bool hidden = false;
};

// The state behind every simulated service, guarded by one lock.
struct SimWorld {
  std::mutex mutex;
  std::vector<SimDisplay> displays;
  std::vector<SimWindow> windows;  // front to back
  uint32_t nextWindowNumber = 100;
  uint32_t desktopColor = 0xff204060u;
  std::map<int32_t, SimApplication> applications;
  bool trusted = true;
  std::optional<CursorImage> cursor;
  Point mouse;  // backend coordinates
  uint32_t pressedButtons = 0;
  std::map<std::string, std::string> applicationPaths;
  std::map<std::string, Image::Ptr> fileIcons;
  int snapshots = 0;  // window and display pictures asked for

  // The rest expects the lock to be held.
  DisplayLayout layout() const;
  SimWindow* findWindow(uint32_t number);
  SimApplication* findApplication(int32_t pid);
  void raise(uint32_t number);
  void activate(int32_t pid);
  // Raises the process's front window (or all its windows, keeping their order) and activates it.
  void bringToFront(int32_t pid, bool allWindows);
  Image::Ptr paint(const Rect& nativeArea, double scale, const std::vector<const SimWindow*>& backToFront) const;
};

}  // namespace vumo::capture::sim
