// The window manager's handling of presentation programs: a slide show that a program opens full screen
// beside the captured document window.
#include <algorithm>

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/VumoWindowStatus.h"
#include "screencapture/window/presentation_programs.h"
#include "screencapture/window/window_enumeration.h"

using vumo::capture::WindowInfo;
namespace window_list_option = vumo::capture::window_list_option;

namespace {

constexpr double kPresentationGraceSeconds = 1.0;
constexpr double kMinimumSide = 50;

bool isFullScreenCandidate(const WindowInfo& info, int32_t pid) {
  return info.ownerPid == pid && info.number != 0 && info.bounds.width() >= kMinimumSide &&
         info.bounds.height() >= kMinimumSide && static_cast<int>(info.alpha) != 0 && info.layer <= 0 &&
         info.sharingState != 0 && info.onScreen;
}

}  // namespace

bool VumoWindowManager::checkProcessWindowStatus(const std::shared_ptr<VumoWindow>& item) {
  const auto lock = lockTracking();
  if (item && vumo::window::isPresentationProgram(item->appName())) {
    const auto slideShow = getProcessWindowInfoWithWindow(*item);
    if (slideShow && slideShow->windowID() != item->windowID()) {
      const double now = clock_();
      if (pptDelayTime_ == 0) {
        pptDelayTime_ = now;
      } else if (now - pptDelayTime_ > kPresentationGraceSeconds) {
        // Announced again on every check until the host makes the slide show its target; kept once, so
        // that the list does not grow with every tick and its end is reported once.
        notifyCaptureProcessWindowChange(*slideShow);
        removeProcessWindow(slideShow->windowID());
        pptWindows_.push_back(slideShow);
      }
      return true;
    }
  }
  pptDelayTime_ = 0;
  return false;
}

std::shared_ptr<VumoWindow> VumoWindowManager::getProcessWindowInfoWithWindow(const VumoWindow& item) {
  const auto displays = platform_->displays().displays();
  const auto options = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;
  for (const WindowInfo& info : platform_->windowList().windowList(options)) {
    if (!isFullScreenCandidate(info, item.ownerPID())) continue;
    for (const auto& display : displays) {
      if (info.bounds.size == display.frame.size) return vumo::window::listedWindow(info);
    }
  }
  return nullptr;
}

void VumoWindowManager::clearProcessWindows(const VumoWindow& item) {
  const auto lock = lockTracking();
  for (size_t i = pptWindows_.size(); i-- > 0;) {
    const auto window = pptWindows_[i];
    if (window->windowID() == item.windowID() || getOnScreenWindowInfoWithWindowId(window->windowID())) continue;
    window->setIsDestroyed(true);
    notifyWindowStatusChange(VumoWindowStatusDestroyed, *window);
    pptWindows_.erase(pptWindows_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void VumoWindowManager::removeProcessWindow(uint32_t windowId) {
  const auto it = std::find_if(pptWindows_.begin(), pptWindows_.end(),
                               [windowId](const auto& window) { return window->windowID() == windowId; });
  if (it != pptWindows_.end()) pptWindows_.erase(it);
}
