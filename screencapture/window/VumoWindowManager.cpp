#include "screencapture/window/VumoWindowManager.h"

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/window_enumeration.h"

using vumo::capture::Platform;
using vumo::capture::WindowInfo;
namespace window_list_option = vumo::capture::window_list_option;

VumoWindowManager::VumoWindowManager(std::shared_ptr<VumoCaptureSettings> settings)
    : platform_(Platform::current()), m_settings(std::move(settings)) {}

std::vector<std::shared_ptr<VumoWindow>> VumoWindowManager::allWindow() {
  std::vector<std::shared_ptr<VumoWindow>> all;
  const auto displays = platform_->displays().displays();
  for (size_t i = 0; i < displays.size(); ++i) all.push_back(vumo::window::screenWindow(displays[i], i));

  for (const WindowInfo& info : platform_->windowList().windowList(window_list_option::kExcludeDesktopElements)) {
    if (!vumo::window::isCapturable(info, platform_->windowImages())) continue;
    auto window = vumo::window::listedWindow(info);
    if (info.name.empty()) window->setWindowName(info.ownerName);
    all.push_back(std::move(window));
  }
  return all;
}

std::shared_ptr<VumoWindow> VumoWindowManager::getOnScreenWindowInfoWithWindowId(uint32_t windowId) {
  const auto displays = platform_->displays().displays();
  for (size_t i = 0; i < displays.size(); ++i) {
    if (displays[i].id != windowId) continue;
    auto screen = vumo::window::screenWindow(displays[i], i);
    screen->setIsOnScreen(true);
    return screen;
  }
  for (const WindowInfo& info : platform_->windowList().windowList(window_list_option::kExcludeDesktopElements)) {
    if (info.number == windowId) return vumo::window::listedWindow(info);
  }
  return nullptr;
}

std::shared_ptr<VumoWindow> VumoWindowManager::registryEntry(uint32_t windowId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = targetWindowsDictionary_.find(windowId);
  return it == targetWindowsDictionary_.end() ? nullptr : it->second;
}

std::shared_ptr<VumoWindow> VumoWindowManager::getItemWithTargetWindow(uint32_t windowId) {
  if (auto entry = registryEntry(windowId)) return entry;
  auto fresh = getOnScreenWindowInfoWithWindowId(windowId);
  if (!fresh) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have registered it while the lookup ran; its entry is the one being tracked.
  return targetWindowsDictionary_.emplace(windowId, std::move(fresh)).first->second;
}

void VumoWindowManager::setTargetWindow(uint32_t windowId) {
  auto fresh = getOnScreenWindowInfoWithWindowId(windowId);
  if (!fresh) return;
  std::lock_guard<std::mutex> lock(mutex_);
  targetWindowsDictionary_[windowId] = std::move(fresh);
}

void VumoWindowManager::removeTargerWindow(uint32_t windowId) {
  std::lock_guard<std::mutex> lock(mutex_);
  targetWindowsDictionary_.erase(windowId);
}

vumo_screencapture_rect VumoWindowManager::getRectWithTargetWindow(uint32_t windowId) {
  vumo_screencapture_rect rect{};
  if (const auto window = getOnScreenWindowInfoWithWindowId(windowId)) {
    const auto& b = window->windowBounds();
    rect.left = static_cast<int32_t>(b.x());
    rect.top = static_cast<int32_t>(b.y());
    rect.right = static_cast<int32_t>(b.maxX());
    rect.bottom = static_cast<int32_t>(b.maxY());
  }
  return rect;
}

std::vector<uint32_t> VumoWindowManager::getAllWindowWithWindowID(uint32_t windowId) {
  std::vector<uint32_t> ids;
  const auto target = getItemWithTargetWindow(windowId);
  if (!target) return ids;
  for (const auto& window : allWindow()) {
    if (window->ownerPID() == target->ownerPID()) ids.push_back(window->windowID());
  }
  return ids;
}

std::vector<uint32_t> VumoWindowManager::excludeWindows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return excludeWindows_;
}

void VumoWindowManager::setExcludeWindows(std::vector<uint32_t> windows) {
  std::lock_guard<std::mutex> lock(mutex_);
  excludeWindows_ = std::move(windows);
}
