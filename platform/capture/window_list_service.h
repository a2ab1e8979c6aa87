#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/geometry.h"

namespace vumo::capture {

// Options of a window list query; they combine.
namespace window_list_option {
constexpr uint32_t kAll = 0;
constexpr uint32_t kOnScreenOnly = 1;             // only windows that are on screen now
constexpr uint32_t kIncludingWindow = 8;          // only the window given with the query
constexpr uint32_t kExcludeDesktopElements = 16;  // no desktop backgrounds or desktop icons
}  // namespace window_list_option

// One top-level window as the window list reports it.
struct WindowInfo {
  uint32_t number = 0;
  std::string name;       // "" when the window has none
  std::string ownerName;  // "" when it is not known
  int32_t ownerPid = 0;
  Rect bounds;            // global display coordinates (top-left of the main display, y downwards)
  int32_t layer = 0;      // 0 for normal windows, above 0 for docks, panels and windows kept above
  double alpha = 1.0;
  int32_t sharingState = 1;  // 0: the window may not be read
  bool onScreen = false;
  // Iconified (minimised, or taken away with its hidden application): off screen with no fresh picture,
  // yet still one of the user's windows.
  bool minimized = false;
  // Listed by title and state alone (a wlroots toplevel): the window system gives no place, picture or
  // process for it, and `minimized` and `active` are the window's own.
  bool titleAndStateOnly = false;
  bool active = false;  // the window has the keyboard focus; told only with titleAndStateOnly
};

class WindowListService {
 public:
  virtual ~WindowListService() = default;

  // The windows front to back. windowId is used only with kIncludingWindow.
  virtual std::vector<WindowInfo> windowList(uint32_t options, uint32_t windowId = 0) = 0;
};

}  // namespace vumo::capture
