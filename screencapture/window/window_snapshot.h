#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

class VumoWindow;
class VumoWindowManager;

namespace vumo::window {

// Target window modes.
constexpr int32_t kModeWindowAlone = 1;
constexpr int32_t kModeScreenArea = 3;
constexpr int32_t kModeProcessWindows = 5;

// One snapshot of a target as the window system shows it now: a screen whole, or without the excluded
// windows; a window by mode (alone, the screen area it covers, or its process's windows). nullptr when
// the system has no picture.
capture::Image::Ptr snapshotImage(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                  const std::vector<uint32_t>& excludeWindows);
// The same snapshot over opaque black in memory of the caller's own, to draw on (the cursor).
std::optional<capture::Bitmap> snapshotBitmap(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                              const std::vector<uint32_t>& excludeWindows);

// What a target made of several windows composes: those windows, front to back, inside the area
// (global display coordinates).
struct Composition {
  std::vector<uint32_t> windowsFrontToBack;
  capture::Rect area;
};
// nullopt for a target that the window system shows in one piece (a screen whole, a window alone).
std::optional<Composition> compositionOf(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                         const std::vector<uint32_t>& excludeWindows);

// The on-screen windows, front to back, that a composition keeps: not excluded, and of the process list
// when there is one.
std::vector<uint32_t> composedWindowIds(std::vector<uint32_t> onScreenFrontToBack,
                                        const std::vector<uint32_t>& excludeWindows,
                                        const std::vector<uint32_t>& processWindows);

}  // namespace vumo::window
