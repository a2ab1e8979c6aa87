#include "screencapture/window/VumoAppProxy.h"

#include <vector>

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowProxy.h"

namespace ax = vumo::capture::ax;
using vumo::capture::AXError;
using vumo::capture::Platform;

namespace {

constexpr size_t kMaxWindows = 100;

// Equal, or one contains the other; an empty string is contained in no string.
bool titlesMatch(const std::string& accessibilityTitle, const std::string& windowName) {
  if (accessibilityTitle == windowName) return true;
  if (!windowName.empty() && accessibilityTitle.find(windowName) != std::string::npos) return true;
  return !accessibilityTitle.empty() && windowName.find(accessibilityTitle) != std::string::npos;
}

}  // namespace

VumoAppProxy::VumoAppProxy(std::shared_ptr<Platform> platform, int32_t pid)
    : platform_(std::move(platform)),
      pid_(pid),
      app_(platform_->accessibility().createApplication(pid)),
      running_(platform_->workspace().runningApplication(pid)) {}

std::string VumoAppProxy::title() const { return running_ ? running_->localizedName : std::string(); }
std::string VumoAppProxy::name() const { return title(); }
int32_t VumoAppProxy::processIdentifier() const { return running_ ? running_->pid : 0; }
std::string VumoAppProxy::bundleIdentifier() const { return running_ ? running_->bundleIdentifier : std::string(); }

vumo::capture::Image::Ptr VumoAppProxy::icon() const {
  return running_ ? platform_->workspace().applicationIcon(running_->pid) : nullptr;
}

bool VumoAppProxy::isActive() const { return running_ && running_->active; }
bool VumoAppProxy::isHidden() const { return running_ && running_->hidden; }
bool VumoAppProxy::isTerminated() const { return running_ && running_->terminated; }

bool VumoAppProxy::activate() {
  return running_ && platform_->workspace().activate(running_->pid, vumo::capture::activation_option::kAllWindows);
}

bool VumoAppProxy::focus() {
  return running_ &&
         platform_->workspace().activate(running_->pid, vumo::capture::activation_option::kIgnoringOtherApps);
}

bool VumoAppProxy::show() { return running_ && platform_->workspace().unhide(running_->pid); }
bool VumoAppProxy::hide() { return running_ && platform_->workspace().hide(running_->pid); }

bool VumoAppProxy::terminate(const std::map<std::string, bool>& options) {
  const auto force = options.find("force");
  return running_ && platform_->workspace().terminate(running_->pid, force != options.end() && force->second);
}

std::shared_ptr<VumoWindowProxy> VumoAppProxy::windowWithWindowId(const VumoWindow& window) {
  if (!platform_->accessibility().isProcessTrusted()) return nullptr;
  std::vector<vumo::capture::AXElementPtr> elements;
  if (app_->copyAttributeValues(ax::kWindows, 0, kMaxWindows, &elements) != AXError::Success) return nullptr;
  const auto& bounds = window.windowBounds();
  for (auto& element : elements) {
    auto proxy = std::make_shared<VumoWindowProxy>(platform_, std::move(element));
    if (titlesMatch(proxy->title(), window.windowName()) && proxy->size() == bounds.size &&
        proxy->topLeft() == bounds.origin) {
      return proxy;
    }
  }
  return nullptr;
}

bool VumoAppProxy::focusWindow(const VumoWindow& window) {
  auto proxy = windowWithWindowId(window);
  return proxy && proxy->setAttribute(ax::kMain, true);
}
