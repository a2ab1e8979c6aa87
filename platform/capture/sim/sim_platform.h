#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "capture/platform.h"
#include "capture/sim/sim_world.h"

namespace vumo::capture::sim {

class SimDisplayService;
class SimWindowListService;
class SimWindowImageService;
class SimCursorService;
class SimAccessibilityService;
class SimWorkspaceService;

// A platform over an in-memory world that tests script. Everything may be changed at any time from any
// thread; the services see each change at once.
class SimPlatform : public Platform {
 public:
  static std::shared_ptr<SimPlatform> create();
  ~SimPlatform() override;

  DisplayService& displays() override;
  WindowListService& windowList() override;
  WindowImageService& windowImages() override;
  CursorService& cursor() override;
  AccessibilityService& accessibility() override;
  WorkspaceService& workspace() override;

  // Displays, in the system's order.
  void addDisplay(const Monitor& monitor);
  void removeDisplay(uint32_t id);
  void setDisplayImageFails(uint32_t id, bool fails);
  void setDesktopColor(uint32_t argb);

  // Windows. A new window goes in front of all others; returns its number.
  uint32_t addWindow(SimWindow window);
  // False when there is no such window.
  bool updateWindow(uint32_t number, const std::function<void(SimWindow&)>& change);
  bool raiseWindow(uint32_t number);
  bool destroyWindow(uint32_t number);
  std::optional<SimWindow> window(uint32_t number) const;

  // Applications (by pid) and the workspace around them.
  void addApplication(SimApplication application);
  bool updateApplication(int32_t pid, const std::function<void(SimApplication&)>& change);
  std::optional<SimApplication> application(int32_t pid) const;
  void setApplicationPath(const std::string& name, const std::string& path);
  void setFileIcon(const std::string& path, Image::Ptr icon);

  void setTrusted(bool trusted);

  // How many window and display pictures were asked for so far.
  int snapshotCount() const;

  // Cursor and mouse; the mouse in backend coordinates (y downwards).
  void setCursor(std::optional<CursorImage> cursor);
  void setMouseLocation(const Point& backendPoint);
  void setPressedMouseButtons(uint32_t buttons);

 private:
  SimPlatform();

  template <typename F>
  auto locked(F f) const {
    std::lock_guard<std::mutex> lock(world_->mutex);
    return f(*world_);
  }

  std::shared_ptr<SimWorld> world_;
  std::unique_ptr<SimDisplayService> displays_;
  std::unique_ptr<SimWindowListService> windowList_;
  std::unique_ptr<SimWindowImageService> windowImages_;
  std::unique_ptr<SimCursorService> cursor_;
  std::unique_ptr<SimAccessibilityService> accessibility_;
  std::unique_ptr<SimWorkspaceService> workspace_;
};

}  // namespace vumo::capture::sim
