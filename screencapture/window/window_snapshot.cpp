#include "screencapture/window/window_snapshot.h"

#include <unordered_set>

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"

using vumo::capture::Bitmap;
using vumo::capture::Image;

namespace vumo::window {
namespace {

// The on-screen windows a composition of the item keeps, front to back.
std::vector<uint32_t> composedIds(VumoWindowManager& manager, VumoWindow& item, bool processOnly,
                                  const std::vector<uint32_t>& excludeWindows) {
  const std::vector<uint32_t> process =
      processOnly ? manager.getAllWindowWithWindowID(item.windowID()) : std::vector<uint32_t>();
  std::vector<uint32_t> onScreen;
  for (const auto& info : manager.platform().windowList().windowList(capture::window_list_option::kOnScreenOnly)) {
    onScreen.push_back(info.number);
  }
  return composedWindowIds(std::move(onScreen), excludeWindows, process);
}

}  // namespace

std::vector<uint32_t> composedWindowIds(std::vector<uint32_t> ids, const std::vector<uint32_t>& excludeWindows,
                                        const std::vector<uint32_t>& processWindows) {
  // Sets, because a host may exclude thousands of windows.
  const std::unordered_set<uint32_t> excluded(excludeWindows.begin(), excludeWindows.end());
  const std::unordered_set<uint32_t> process(processWindows.begin(), processWindows.end());
  std::vector<uint32_t> kept;
  for (uint32_t id : ids) {
    if (excluded.count(id)) continue;
    if (!process.empty() && !process.count(id)) continue;
    kept.push_back(id);
  }
  return kept;
}

Image::Ptr snapshotImage(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                         const std::vector<uint32_t>& excludeWindows) {
  auto& platform = manager.platform();
  auto& images = platform.windowImages();
  const bool processOnly = !item.isScreen() && mode == kModeProcessWindows;
  if (processOnly || (item.isScreen() && !excludeWindows.empty())) {
    return images.composedImage(composedIds(manager, item, processOnly, excludeWindows), item.deskBounds(platform));
  }
  if (item.isScreen()) return platform.displays().displayImage(item.windowID());
  if (mode == kModeScreenArea) return images.screenAreaImage(item.windowBounds());
  return images.windowImage(item.windowID());
}

std::optional<Bitmap> snapshotBitmap(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                     const std::vector<uint32_t>& excludeWindows) {
  auto& platform = manager.platform();
  auto& images = platform.windowImages();
  const bool processOnly = !item.isScreen() && mode == kModeProcessWindows;
  if (processOnly || (item.isScreen() && !excludeWindows.empty())) {
    return images.composedBitmap(composedIds(manager, item, processOnly, excludeWindows), item.deskBounds(platform));
  }
  if (item.isScreen()) return platform.displays().displayBitmap(item.windowID());
  if (mode == kModeScreenArea) return images.screenAreaBitmap(item.windowBounds());
  return images.windowBitmap(item.windowID());
}

}  // namespace vumo::window
