#include "capture/sim/sim_platform.h"

#include <algorithm>

#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {

std::shared_ptr<SimPlatform> SimPlatform::create() { return std::shared_ptr<SimPlatform>(new SimPlatform); }

SimPlatform::SimPlatform()
    : world_(std::make_shared<SimWorld>()),
      displays_(std::make_unique<SimDisplayService>(world_)),
      windowList_(std::make_unique<SimWindowListService>(world_)),
      windowImages_(std::make_unique<SimWindowImageService>(world_)),
      cursor_(std::make_unique<SimCursorService>(world_)),
      accessibility_(std::make_unique<SimAccessibilityService>(world_)),
      workspace_(std::make_unique<SimWorkspaceService>(world_)) {}

SimPlatform::~SimPlatform() = default;

DisplayService& SimPlatform::displays() { return *displays_; }
WindowListService& SimPlatform::windowList() { return *windowList_; }
WindowImageService& SimPlatform::windowImages() { return *windowImages_; }
CursorService& SimPlatform::cursor() { return *cursor_; }
AccessibilityService& SimPlatform::accessibility() { return *accessibility_; }
WorkspaceService& SimPlatform::workspace() { return *workspace_; }

void SimPlatform::addDisplay(const Monitor& monitor) {
  locked([&](SimWorld& w) { w.displays.push_back(SimDisplay{monitor}); });
}

void SimPlatform::removeDisplay(uint32_t id) {
  locked([&](SimWorld& w) {
    w.displays.erase(std::remove_if(w.displays.begin(), w.displays.end(),
                                    [id](const SimDisplay& d) { return d.monitor.id == id; }),
                     w.displays.end());
  });
}

void SimPlatform::setDisplayImageFails(uint32_t id, bool fails) {
  locked([&](SimWorld& w) {
    for (SimDisplay& d : w.displays) {
      if (d.monitor.id == id) d.imageFails = fails;
    }
  });
}

void SimPlatform::setDesktopColor(uint32_t argb) {
  locked([&](SimWorld& w) { w.desktopColor = argb; });
}

uint32_t SimPlatform::addWindow(SimWindow window) {
  return locked([&](SimWorld& w) {
    if (window.number == 0) window.number = w.nextWindowNumber;
    w.nextWindowNumber = std::max(w.nextWindowNumber, window.number + 1);
    w.windows.insert(w.windows.begin(), std::move(window));
    return w.windows.front().number;
  });
}

bool SimPlatform::updateWindow(uint32_t number, const std::function<void(SimWindow&)>& change) {
  return locked([&](SimWorld& w) {
    SimWindow* window = w.findWindow(number);
    if (window == nullptr) return false;
    change(*window);
    window->number = number;
    return true;
  });
}

bool SimPlatform::raiseWindow(uint32_t number) {
  return locked([&](SimWorld& w) {
    if (w.findWindow(number) == nullptr) return false;
    w.raise(number);
    return true;
  });
}

bool SimPlatform::destroyWindow(uint32_t number) {
  return locked([&](SimWorld& w) {
    auto it = std::find_if(w.windows.begin(), w.windows.end(),
                           [number](const SimWindow& window) { return window.number == number; });
    if (it == w.windows.end()) return false;
    w.windows.erase(it);
    return true;
  });
}

int SimPlatform::snapshotCount() const {
  return locked([](SimWorld& w) { return w.snapshots; });
}

std::optional<SimWindow> SimPlatform::window(uint32_t number) const {
  return locked([&](SimWorld& w) -> std::optional<SimWindow> {
    const SimWindow* window = w.findWindow(number);
    if (window == nullptr) return std::nullopt;
    return *window;
  });
}

void SimPlatform::addApplication(SimApplication application) {
  locked([&](SimWorld& w) {
    if (application.active) w.activate(application.pid);
    w.applications[application.pid] = std::move(application);
  });
}

bool SimPlatform::updateApplication(int32_t pid, const std::function<void(SimApplication&)>& change) {
  return locked([&](SimWorld& w) {
    SimApplication* app = w.findApplication(pid);
    if (app == nullptr) return false;
    change(*app);
    app->pid = pid;
    return true;
  });
}

std::optional<SimApplication> SimPlatform::application(int32_t pid) const {
  return locked([&](SimWorld& w) -> std::optional<SimApplication> {
    const SimApplication* app = w.findApplication(pid);
    if (app == nullptr) return std::nullopt;
    return *app;
  });
}

void SimPlatform::setApplicationPath(const std::string& name, const std::string& path) {
  locked([&](SimWorld& w) { w.applicationPaths[name] = path; });
}

void SimPlatform::setFileIcon(const std::string& path, Image::Ptr icon) {
  locked([&](SimWorld& w) { w.fileIcons[path] = std::move(icon); });
}

void SimPlatform::setTrusted(bool trusted) {
  locked([&](SimWorld& w) { w.trusted = trusted; });
}

void SimPlatform::setCursor(std::optional<CursorImage> cursor) {
  locked([&](SimWorld& w) { w.cursor = std::move(cursor); });
}

void SimPlatform::setMouseLocation(const Point& backendPoint) {
  locked([&](SimWorld& w) { w.mouse = backendPoint; });
}

void SimPlatform::setPressedMouseButtons(uint32_t buttons) {
  locked([&](SimWorld& w) { w.pressedButtons = buttons; });
}

}  // namespace vumo::capture::sim
