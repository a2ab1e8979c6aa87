#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/geometry.h"

namespace vumo::capture::x11 {

class X11Connection;

// The root window's own background (a colour or a tile, as xsetroot leaves it), which no request reads
// back. A window of ours with a parent-relative background covers the root; redirected by hand, the server
// paints it into its own pixmap and never onto the screen, and it takes no input. Thread-safe.
class RootBackgroundX11 {
 public:
  struct Picture {
    xcb_pixmap_t pixmap;
    Rect area;  // root coordinates
    uint8_t depth;
  };

  explicit RootBackgroundX11(X11Connection& connection);
  ~RootBackgroundX11();
  RootBackgroundX11(const RootBackgroundX11&) = delete;
  RootBackgroundX11& operator=(const RootBackgroundX11&) = delete;

  // The background as it is now over rootArea; nullopt when the server cannot redirect a window. The pixmap
  // stays valid until the next call.
  std::optional<Picture> picture(const Rect& rootArea);
  // A count that moves when the background changed: nothing tells of a new one, so at most once per
  // kLookEvery a few samples of it (a corner, the middle) are painted and read back. A background that
  // differs only outside the samples goes unseen until the next picture().
  uint64_t changes(const Rect& rootArea);
  static constexpr std::chrono::milliseconds kLookEvery{500};

 private:
  bool build(const Rect& rootArea);
  void release();

  X11Connection& connection_;
  std::mutex mutex_;
  xcb_window_t window_ = XCB_NONE;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  Rect area_;
  bool unavailable_ = false;
  std::chrono::steady_clock::time_point lastLook_;
  std::vector<uint8_t> samples_;
  uint64_t changes_ = 0;
};

}  // namespace vumo::capture::x11
