#include "screencapture/window/VumoWindowManager.h"

#include <chrono>

#include "capture/platform.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoAppProxy.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowProxy.h"
#include "screencapture/window/VumoWindowStatus.h"
#include "screencapture/window/window_enumeration.h"

using vumo::capture::Platform;
using vumo::capture::WindowInfo;
namespace window_list_option = vumo::capture::window_list_option;

namespace {

constexpr double kOffScreenGraceSeconds = 1.0;
constexpr int kDisplayGoneError = 3;
constexpr int32_t kShowCommand = 1;
constexpr int32_t kHideCommand = 2;

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

VumoWindowManager::VumoWindowManager(std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<Platform> platform)
    : platform_(std::move(platform)), m_settings(std::move(settings)), clock_(monotonicSeconds) {}

VumoWindowManager::TrackingLock::TrackingLock(std::recursive_mutex& mutex, std::shared_ptr<void> batch)
    : lock_(mutex), batch_(std::move(batch)) {}

VumoWindowManager::TrackingLock VumoWindowManager::lockTracking() const {
  return TrackingLock(trackingMutex_, platform_->beginQueryBatch());
}

void VumoWindowManager::setClock(Clock clock) {
  const auto lock = lockTracking();
  clock_ = clock ? std::move(clock) : Clock(monotonicSeconds);
}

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

std::shared_ptr<VumoWindow> VumoWindowManager::getItemWithTargetWindow(uint32_t windowId) {
  const auto lock = lockTracking();
  const auto it = targetWindowsDictionary_.find(windowId);
  if (it != targetWindowsDictionary_.end()) return it->second;
  auto fresh = getOnScreenWindowInfoWithWindowId(windowId);
  if (fresh) targetWindowsDictionary_[windowId] = fresh;
  return fresh;
}

void VumoWindowManager::setTargetWindow(uint32_t windowId) {
  auto fresh = getOnScreenWindowInfoWithWindowId(windowId);
  if (!fresh) return;
  const auto lock = lockTracking();
  targetWindowsDictionary_[windowId] = std::move(fresh);
}

void VumoWindowManager::removeTargerWindow(uint32_t windowId) {
  const auto lock = lockTracking();
  targetWindowsDictionary_.erase(windowId);
}

bool VumoWindowManager::checkTargetWindowStatusIsNormal(uint32_t windowId, bool notify) {
  const auto lock = lockTracking();
  const auto item = getItemWithTargetWindow(windowId);
  if (item) clearProcessWindows(*item);
  if (!item) return false;
  if (item->isScreen()) {
    item->setIsWindowMinimized(false);
    return checkScreenIsValid(item->windowID());
  }
  return checkWindowStatusIsNormal(item, notify);
}

bool VumoWindowManager::checkScreenIsValid(uint32_t displayId) {
  for (const auto& display : platform_->displays().displays()) {
    if (display.id == displayId) return true;
  }
  notifyCaptureError(kDisplayGoneError);
  return false;
}

void VumoWindowManager::markDestroyed(VumoWindow& item) {
  if (!item.isDestroyed()) {
    item.setIsDestroyed(true);
    notifyWindowStatusChange(VumoWindowStatusDestroyed, item);
  }
  removeProcessWindow(item.windowID());
  lastErrorTime_ = 0;
}

bool VumoWindowManager::checkWindowStatusIsNormal(const std::shared_ptr<VumoWindow>& item, bool notify) {
  if (!item) return false;
  const auto lock = lockTracking();
  VumoAppProxy app(platform_, item->ownerPID());
  item->setIsWindowMoving(false);
  // A window whose process nobody could name (a client of another machine) is captured all the same; the
  // checks that need its application answer as they do without one.
  const bool processUnknown = item->ownerPID() <= 0 && !item->isScreen();

  if (!processUnknown && !app.runningApplication()) {
    LogPrint(vumo::kLogNotice, vumo::log_module::kWindowManager, __LINE__,
             "Error: failed to obtain UIElement for appID : %d", item->ownerPID());
    // Told once, like any window found gone, rather than on every tick that follows.
    if (notify && !item->isDestroyed()) {
      item->setIsDestroyed(true);
      notifyWindowStatusChange(VumoWindowStatusDestroyed, *item);
    }
    lastErrorTime_ = 0;
    return false;
  }

  if (!processUnknown && checkProcessWindowStatus(item)) {
    lastErrorTime_ = 0;
    return true;
  }

  const auto info = getOnScreenWindowInfoWithWindowId(item->windowID());
  if (!info) {
    markDestroyed(*item);
    return false;
  }

  if (!processUnknown && platform_->accessibility().isProcessTrusted()) {
    if (const auto element = app.windowWithWindowId(*info)) {
      info->setIsWindowMinimized(element->isWindowMinimized());
    } else if (!info->isOnScreen()) {
      const double now = clock_();
      if (lastErrorTime_ == 0) {
        lastErrorTime_ = now;
        return true;
      }
      if (now - lastErrorTime_ < kOffScreenGraceSeconds) return true;
      markDestroyed(*item);
      return false;
    }
  }
  lastErrorTime_ = 0;

  // A window known by its own state is active when it is, whatever its (unknown) application says.
  const bool active = info->isTitleAndStateOnly() ? info->isActive() : app.isActive();
  int32_t status = 0;
  bool result = true;
  if (item->isWindowMinimized() != info->isWindowMinimized()) {
    const bool minimized = info->isWindowMinimized();
    item->setIsWindowMinimized(minimized);
    item->setIsOnScreen(!minimized);
    item->setIsWindowMoving(true);
    status = minimized ? VumoWindowStatusMinimized : VumoWindowStatusNormal;
    result = !minimized;
  } else if (item->isHidden() != app.isHidden()) {
    item->setIsHidden(app.isHidden());
    item->setIsActive(app.isActive());
    status = app.isHidden() ? VumoWindowStatusHidden : VumoWindowStatusNormal;
    result = !app.isHidden();
  } else if (item->isOnScreen() != info->isOnScreen()) {
    item->setIsOnScreen(info->isOnScreen());
    status = info->isOnScreen() ? VumoWindowStatusNormal : VumoWindowStatusOffScreen;
    result = info->isOnScreen();
  } else if (item->isActive() != active) {
    item->setIsActive(active);
    status = active ? VumoWindowStatusActive : VumoWindowStatusInactive;
  } else if (info->isOnScreen() && !(info->windowBounds() == item->windowBounds())) {
    item->setIsWindowMoving(true);
    item->setWindowBounds(info->windowBounds());
    status = VumoWindowStatusMoved;
  }

  if (item->isWindowMoving() && info->isOnScreen()) notifyWindowMoveChangeItem(*item);
  if (notify && status != 0) notifyWindowStatusChange(status, *item);
  return result;
}

bool VumoWindowManager::showTargetWindow(uint32_t windowId, int32_t cmd) {
  if (cmd != kShowCommand && cmd != kHideCommand) return false;
  // One reading for the lookup and the accessibility match, so that a window the window manager is
  // still animating matches itself.
  const auto batch = lockTracking();
  const auto window = getOnScreenWindowInfoWithWindowId(windowId);
  VumoAppProxy app(platform_, window ? window->ownerPID() : 0);
  if (cmd == kHideCommand) return app.hide();
  const bool focused = window && app.focusWindow(*window);
  if (window && !window->isScreen()) app.focus();
  return focused;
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
  const int32_t pid = target->ownerPID();
  for (const auto& window : allWindow()) {
    if (window->ownerPID() == pid) ids.push_back(window->windowID());
  }
  return ids;
}

std::vector<uint32_t> VumoWindowManager::excludeWindows() const {
  std::lock_guard<std::mutex> lock(excludeMutex_);
  return excludeWindows_;
}

void VumoWindowManager::setExcludeWindows(std::vector<uint32_t> windows) {
  std::lock_guard<std::mutex> lock(excludeMutex_);
  excludeWindows_ = std::move(windows);
}

double VumoWindowManager::lastErrorTime() const {
  const auto lock = lockTracking();
  return lastErrorTime_;
}

double VumoWindowManager::pptDelayTime() const {
  const auto lock = lockTracking();
  return pptDelayTime_;
}

std::vector<std::shared_ptr<VumoWindow>> VumoWindowManager::pptWindows() const {
  const auto lock = lockTracking();
  return pptWindows_;
}
