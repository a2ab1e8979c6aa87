#pragma once

#include <memory>

#include "capture/platform.h"
#include "capture/sim/sim_world.h"

namespace vumo::capture::sim {

class SimDisplayService : public DisplayService {
 public:
  explicit SimDisplayService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  std::vector<Display> displays() override;
  Image::Ptr displayImage(uint32_t displayId) override;

 private:
  std::shared_ptr<SimWorld> world_;
};

class SimWindowListService : public WindowListService {
 public:
  explicit SimWindowListService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  std::vector<WindowInfo> windowList(uint32_t options, uint32_t windowId) override;

 private:
  std::shared_ptr<SimWorld> world_;
};

class SimWindowImageService : public WindowImageService {
 public:
  explicit SimWindowImageService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  Image::Ptr windowImage(uint32_t windowId) override;
  Image::Ptr screenAreaImage(const Rect& area) override;
  Image::Ptr composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) override;

 private:
  std::shared_ptr<SimWorld> world_;
};

class SimCursorService : public CursorService {
 public:
  explicit SimCursorService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  std::optional<CursorImage> currentCursor() override;
  Point mouseLocation() override;
  uint32_t pressedMouseButtons() override;

 private:
  std::shared_ptr<SimWorld> world_;
};

class SimAccessibilityService : public AccessibilityService {
 public:
  explicit SimAccessibilityService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  bool isProcessTrusted() override;
  AXElementPtr createApplication(int32_t pid) override;
  AXElementPtr createSystemWide() override;
  bool setFrontProcess(int32_t pid, bool frontWindowOnly) override;

 private:
  std::shared_ptr<SimWorld> world_;
};

class SimWorkspaceService : public WorkspaceService {
 public:
  explicit SimWorkspaceService(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}
  std::optional<RunningApplication> runningApplication(int32_t pid) override;
  std::vector<RunningApplication> runningApplications() override;
  Image::Ptr applicationIcon(int32_t pid) override;
  bool activate(int32_t pid, uint32_t activationOptions) override;
  bool hide(int32_t pid) override;
  bool unhide(int32_t pid) override;
  bool terminate(int32_t pid, bool force) override;
  std::optional<std::string> fullPathForApplication(const std::string& name) override;
  Image::Ptr iconForFile(const std::string& path) override;

 private:
  std::shared_ptr<SimWorld> world_;
};

}  // namespace vumo::capture::sim
