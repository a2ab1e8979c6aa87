#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/accessibility_service.h"
#include "capture/geometry.h"

namespace vumo::capture {
class Platform;
}

class VumoAppProxy;

// One accessibility window element of another application; holds its own reference to the element.
// Failed reads give the attribute's default; only topLeft, size and focusWindow log their failures.
class VumoWindowProxy {
 public:
  using AXElementPtr = vumo::capture::AXElementPtr;
  using AXValue = vumo::capture::AXValue;

  VumoWindowProxy(std::shared_ptr<vumo::capture::Platform> platform, AXElementPtr element);

  const AXElementPtr& win() const { return window_; }
  const AXElementPtr& window() const { return window_; }

  // The attribute's value, or defaultValue on any accessibility error.
  AXValue getWindowProperty(const std::string& attribute, const AXValue& defaultValue) const;
  bool setAttribute(const std::string& attribute, const AXValue& value);

  std::string title() const;
  std::string subrole() const;
  bool isWindowMinimized() const;
  bool isFullScreen() const;
  vumo::capture::Point topLeft() const;
  vumo::capture::Size size() const;
  vumo::capture::Rect frame() const;
  bool isNormalWindow() const;
  bool isNormal() const;
  // The owner application is not hidden, the window is a standard one and it is not minimised.
  bool isVisible() const;
  // The size equals the frame size of some display.
  bool isMatchScreen() const;
  // 0 when the element cannot tell.
  int32_t processIdentifier() const;
  std::shared_ptr<VumoAppProxy> app() const;
  bool focus();
  // Makes the window the main one, then brings its process to the front with only that window.
  bool focusWindow();

  // Created on first use, kept for the life of the process.
  static AXElementPtr systemWideElement();
  // Accepts a proxy whose isVisible() equals flag.
  static std::function<bool(const VumoWindowProxy&)> isVisible(bool flag);

 private:
  template <typename T>
  T attribute(const char* name, T defaultValue) const;

  std::shared_ptr<vumo::capture::Platform> platform_;
  AXElementPtr window_;
};
