#include <algorithm>
#include <thread>

#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {
namespace {
double mainScale(const DisplayLayout& layout) {
  auto main = mainDisplay(layout.displays());
  return main ? main->backingScaleFactor : 1.0;
}
}  // namespace

Image::Ptr SimWindowImageService::windowImage(uint32_t windowId) {
  std::chrono::milliseconds takes{0};
  Image::Ptr picture;
  {
    std::lock_guard<std::mutex> lock(world_->mutex);
    ++world_->snapshots;
    const SimWindow* w = world_->findWindow(windowId);
    if (w == nullptr || w->snapshotFails || w->titleAndStateOnly) return nullptr;
    takes = w->snapshotTime;
    picture = world_->paint(w->bounds, w->scale, {w});
  }
  // A slow window system, without holding up the rest of the world.
  std::this_thread::sleep_for(takes);
  return picture;
}

Image::Ptr SimWindowImageService::screenAreaImage(const Rect& area) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  const DisplayLayout layout = world_->layout();
  std::vector<const SimWindow*> backToFront;
  for (auto w = world_->windows.rbegin(); w != world_->windows.rend(); ++w) {
    if (w->onScreen && !w->desktopElement) backToFront.push_back(&*w);
  }
  return world_->paint(layout.toNative(area), mainScale(layout), backToFront);
}

Image::Ptr SimWindowImageService::composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  const DisplayLayout layout = world_->layout();
  std::vector<const SimWindow*> backToFront;
  for (auto id = windowsFrontToBack.rbegin(); id != windowsFrontToBack.rend(); ++id) {
    const SimWindow* w = world_->findWindow(*id);
    if (w != nullptr && w->onScreen) backToFront.push_back(w);
  }
  return world_->paint(layout.toNative(area), mainScale(layout), backToFront);
}

}  // namespace vumo::capture::sim
