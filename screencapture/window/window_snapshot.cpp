#include "screencapture/window/window_snapshot.h"

#include <unordered_set>

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"

using vumo::capture::Image;

namespace vumo::window {
namespace {

Image::Ptr composedImage(VumoWindowManager& manager, VumoWindow& item, bool processOnly,
                         const std::vector<uint32_t>& excludeWindows) {
  const std::vector<uint32_t> process =
      processOnly ? manager.getAllWindowWithWindowID(item.windowID()) : std::vector<uint32_t>();
  auto& platform = manager.platform();
  std::vector<uint32_t> onScreen;
  for (const auto& info : platform.windowList().windowList(capture::window_list_option::kOnScreenOnly)) {
    onScreen.push_back(info.number);
  }
  return platform.windowImages().composedImage(composedWindowIds(std::move(onScreen), excludeWindows, process),
                                               item.deskBounds(platform));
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
  if (item.isScreen()) {
    if (excludeWindows.empty()) return platform.displays().displayImage(item.windowID());
    return composedImage(manager, item, false, excludeWindows);
  }
  switch (mode) {
    case kModeProcessWindows:
      return composedImage(manager, item, true, excludeWindows);
    case kModeScreenArea:
      return platform.windowImages().screenAreaImage(item.windowBounds());
    default:
      return platform.windowImages().windowImage(item.windowID());
  }
}

}  // namespace vumo::window
