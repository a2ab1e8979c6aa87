#include "screencapture/window/VumoWindow.h"

#include <algorithm>

#include "capture/platform.h"

using vumo::capture::Platform;

bool VumoWindow::isMainScreen(Platform& platform) const {
  const auto main = vumo::capture::mainDisplay(platform.displays().displays());
  return main && main->id == windowID_;
}

VumoWindow::Rect VumoWindow::deskBounds(Platform& platform) {
  deskBounds_ = windowBounds_;
  if (!isScreen_) return deskBounds_;
  const auto main = vumo::capture::mainDisplay(platform.displays().displays());
  // The main display's height in the display's own units (points), the unit the frames are in.
  if (main && main->id != windowID_) {
    deskBounds_.origin.y = main->bounds.height() - windowBounds_.y() - windowBounds_.height();
  }
  return deskBounds_;
}

bool VumoWindow::isFullScreen(Platform& platform) const {
  const auto displays = platform.displays().displays();
  return std::any_of(displays.begin(), displays.end(),
                     [this](const vumo::capture::Display& d) { return d.frame.size == windowBounds_.size; });
}
