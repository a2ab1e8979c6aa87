#include "screencapture/window/window_enumeration.h"

#include <array>
#include <string>

#include "screencapture/window/VumoWindow.h"

namespace vumo::window {
namespace {

constexpr double kMinimumSide = 50;

// Owners whose windows belong to the system rather than to an application.
bool isSystemOwner(const std::string& owner) {
  static const std::array<std::string, 4> kSystemOwners = {"loginwindow", "程序坞", "Window Server",
                                                           "WindowManager"};
  for (const std::string& name : kSystemOwners) {
    if (owner == name) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<VumoWindow> screenWindow(const capture::Display& display, size_t position) {
  auto screen = std::make_shared<VumoWindow>();
  screen->setWindowName("desk " + std::to_string(position + 1));
  screen->setWindowID(display.id);
  screen->setAppName("");
  screen->setIsScreen(true);
  screen->setWindowBounds(display.frame);
  screen->setBackingScaleFactor(display.backingScaleFactor);
  return screen;
}

bool isCapturable(const capture::WindowInfo& info, capture::WindowImageService& images) {
  // Read as integers, so any alpha below 1.0 counts as transparent.
  if (static_cast<int>(info.alpha) == 0) return false;
  if (info.layer > 0) return false;
  if (info.sharingState == 0) return false;
  // A window listed by title and state alone has no size to test and no picture to read; it is offered
  // all the same, and a capture of it fails once, saying why.
  const bool sized = !info.titleAndStateOnly;
  if (sized && (info.bounds.width() < kMinimumSide || info.bounds.height() < kMinimumSide)) return false;
  if (info.ownerName.empty() || isSystemOwner(info.ownerName)) return false;
  // An iconified window has no picture to test, but its last one still stands for it (a capture repeats
  // it), so it stays on offer.
  if (info.minimized || info.titleAndStateOnly) return true;
  return images.windowImage(info.number) != nullptr;
}

std::shared_ptr<VumoWindow> listedWindow(const capture::WindowInfo& info) {
  auto window = std::make_shared<VumoWindow>();
  window->setWindowName(info.name);
  window->setAppName(info.ownerName);
  window->setWindowID(info.number);
  window->setIsScreen(false);
  window->setOwnerPID(info.ownerPid);
  window->setWindowBounds(info.bounds);
  window->setIsOnScreen(info.onScreen);
  if (info.titleAndStateOnly) {
    window->setIsTitleAndStateOnly(true);
    window->setIsWindowMinimized(info.minimized);
    window->setIsActive(info.active);
  }
  return window;
}

}  // namespace vumo::window
