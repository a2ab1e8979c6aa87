#include "capture/sim/sim_world.h"

#include <algorithm>

#include "capture/image/bitmap.h"

namespace vumo::capture::sim {

DisplayLayout SimWorld::layout() const {
  std::vector<Monitor> monitors;
  for (const SimDisplay& d : displays) monitors.push_back(d.monitor);
  return DisplayLayout(std::move(monitors));
}

SimWindow* SimWorld::findWindow(uint32_t number) {
  auto it = std::find_if(windows.begin(), windows.end(), [number](const SimWindow& w) { return w.number == number; });
  return it == windows.end() ? nullptr : &*it;
}

SimApplication* SimWorld::findApplication(int32_t pid) {
  auto it = applications.find(pid);
  return it == applications.end() ? nullptr : &it->second;
}

void SimWorld::raise(uint32_t number) {
  auto it = std::find_if(windows.begin(), windows.end(), [number](const SimWindow& w) { return w.number == number; });
  if (it != windows.end()) std::rotate(windows.begin(), it, it + 1);
}

void SimWorld::activate(int32_t pid) {
  for (auto& [p, app] : applications) app.active = p == pid;
}

void SimWorld::bringToFront(int32_t pid, bool allWindows) {
  std::vector<uint32_t> backToFront;
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    if (w->ownerPid == pid && w->onScreen) backToFront.push_back(w->number);
  }
  if (!allWindows && !backToFront.empty()) backToFront.erase(backToFront.begin(), backToFront.end() - 1);
  for (uint32_t number : backToFront) raise(number);
  activate(pid);
}

Image::Ptr SimWorld::paint(const Rect& nativeArea, double scale,
                           const std::vector<const SimWindow*>& backToFront) const {
  auto bitmap = Bitmap::create(static_cast<int>(nativeArea.width() * scale),
                               static_cast<int>(nativeArea.height() * scale));
  if (!bitmap) return nullptr;
  const auto toPixels = [&](const Rect& r) {
    return Rect((r.x() - nativeArea.x()) * scale, (r.y() - nativeArea.y()) * scale, r.width() * scale,
                r.height() * scale);
  };
  for (const SimDisplay& d : displays) bitmap->fillRect(toPixels(d.monitor.area), desktopColor);
  for (const SimWindow* w : backToFront) {
    if (w->content) {
      bitmap->draw(*w->content, toPixels(w->bounds), ScaleFilter::Bilinear, BlendMode::Over);
    } else {
      bitmap->fillRect(toPixels(w->bounds), w->color);
    }
  }
  return std::move(*bitmap).intoImage();
}

}  // namespace vumo::capture::sim
