#include <algorithm>

#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {

std::vector<Display> SimDisplayService::displays() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  return world_->layout().displays();
}

Image::Ptr SimDisplayService::displayImage(uint32_t displayId) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  ++world_->snapshots;
  auto& displays = world_->displays;
  auto it = std::find_if(displays.begin(), displays.end(),
                         [displayId](const SimDisplay& d) { return d.monitor.id == displayId; });
  if (it == displays.end() || it->imageFails) return nullptr;
  std::vector<const SimWindow*> backToFront;
  for (auto w = world_->windows.rbegin(); w != world_->windows.rend(); ++w) {
    if (w->onScreen) backToFront.push_back(&*w);
  }
  return world_->paint(it->monitor.area, it->monitor.backingScaleFactor, backToFront);
}

}  // namespace vumo::capture::sim
