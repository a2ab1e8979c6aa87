#include "screencapture/window/VumoWindowProxy.h"

#include <algorithm>

#include "capture/platform.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoAppProxy.h"

namespace ax = vumo::capture::ax;
using vumo::capture::AXError;
using vumo::capture::Platform;
using vumo::capture::Point;
using vumo::capture::Rect;
using vumo::capture::Size;

namespace {

// Reads a geometry attribute, logging a missing value and a value of another kind apart.
template <typename T>
T decodedAttribute(const VumoWindowProxy::AXElementPtr& element, const char* name, const char* missingMessage,
                   const char* undecodableMessage) {
  VumoWindowProxy::AXValue value;
  if (!element || element->copyAttributeValue(name, &value) != AXError::Success) {
    LogPrint(vumo::kLogNotice, vumo::log_module::kWindowProxy, __LINE__, "%s", missingMessage);
    return T{};
  }
  if (const T* decoded = std::get_if<T>(&value)) return *decoded;
  LogPrint(vumo::kLogNotice, vumo::log_module::kWindowProxy, __LINE__, "%s", undecodableMessage);
  return T{};
}

}  // namespace

VumoWindowProxy::VumoWindowProxy(std::shared_ptr<Platform> platform, AXElementPtr element)
    : platform_(std::move(platform)), window_(std::move(element)) {}

VumoWindowProxy::AXValue VumoWindowProxy::getWindowProperty(const std::string& attribute,
                                                            const AXValue& defaultValue) const {
  AXValue value;
  if (!window_ || window_->copyAttributeValue(attribute, &value) != AXError::Success) return defaultValue;
  return value;
}

bool VumoWindowProxy::setAttribute(const std::string& attribute, const AXValue& value) {
  return window_ && window_->setAttributeValue(attribute, value) == AXError::Success;
}

template <typename T>
T VumoWindowProxy::attribute(const char* name, T defaultValue) const {
  const AXValue value = getWindowProperty(name, defaultValue);
  const T* typed = std::get_if<T>(&value);
  return typed ? *typed : defaultValue;
}

std::string VumoWindowProxy::title() const { return attribute<std::string>(ax::kTitle, ""); }
std::string VumoWindowProxy::subrole() const { return attribute<std::string>(ax::kSubrole, ""); }
bool VumoWindowProxy::isWindowMinimized() const { return attribute<bool>(ax::kMinimized, false); }
bool VumoWindowProxy::isFullScreen() const { return attribute<bool>(ax::kFullScreen, false); }

Point VumoWindowProxy::topLeft() const {
  return decodedAttribute<Point>(window_, ax::kPosition, "could not get window topLeft", "could not decode topLeft");
}

Size VumoWindowProxy::size() const {
  return decodedAttribute<Size>(window_, ax::kSize, "could not get window size", "could not decode size");
}

Rect VumoWindowProxy::frame() const {
  const Point origin = topLeft();
  const Size extent = size();
  return Rect(origin.x, origin.y, extent.width, extent.height);
}

bool VumoWindowProxy::isNormalWindow() const { return subrole() == "AXStandardWindow"; }
bool VumoWindowProxy::isNormal() const { return subrole() == ax::kStandardWindowSubrole; }

bool VumoWindowProxy::isVisible() const { return !app()->isHidden() && isNormal() && !isWindowMinimized(); }

bool VumoWindowProxy::isMatchScreen() const {
  const Size extent = size();
  const auto displays = platform_->displays().displays();
  return std::any_of(displays.begin(), displays.end(),
                     [&extent](const vumo::capture::Display& d) { return d.frame.size == extent; });
}

int32_t VumoWindowProxy::processIdentifier() const {
  int32_t pid = 0;
  if (!window_ || window_->pid(&pid) != AXError::Success) return 0;
  return pid;
}

std::shared_ptr<VumoAppProxy> VumoWindowProxy::app() const {
  return std::make_shared<VumoAppProxy>(platform_, processIdentifier());
}

bool VumoWindowProxy::focus() { return setAttribute(ax::kMain, true); }

bool VumoWindowProxy::focusWindow() {
  if (!setAttribute(ax::kMain, true)) {
    LogPrint(vumo::kLogNotice, vumo::log_module::kWindowProxy, __LINE__, "ERROR: Could not change focus to window");
    return false;
  }
  return platform_->accessibility().setFrontProcess(processIdentifier(), true);
}

VumoWindowProxy::AXElementPtr VumoWindowProxy::systemWideElement() {
  static const AXElementPtr element = Platform::current()->accessibility().createSystemWide();
  return element;
}

std::function<bool(const VumoWindowProxy&)> VumoWindowProxy::isVisible(bool flag) {
  return [flag](const VumoWindowProxy& proxy) { return proxy.isVisible() == flag; };
}
