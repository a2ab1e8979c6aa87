#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {

std::vector<WindowInfo> SimWindowListService::windowList(uint32_t options, uint32_t windowId) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  const DisplayLayout layout = world_->layout();
  std::vector<WindowInfo> list;
  for (const SimWindow& w : world_->windows) {
    if ((options & window_list_option::kIncludingWindow) && w.number != windowId) continue;
    if ((options & window_list_option::kOnScreenOnly) && !w.onScreen) continue;
    if ((options & window_list_option::kExcludeDesktopElements) && w.desktopElement) continue;
    list.push_back(WindowInfo{w.number, w.name, w.ownerName, w.ownerPid, layout.toGlobal(w.bounds), w.layer, w.alpha,
                              w.sharingState, w.onScreen, w.minimized || w.hiddenWithApplication, w.titleAndStateOnly,
                              w.titleAndStateOnly && w.active});
  }
  return list;
}

}  // namespace vumo::capture::sim
