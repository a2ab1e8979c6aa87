#pragma once

#include <memory>

#include "capture/workspace_service.h"
#include "capture/x11/window_actions_x11.h"
#include "capture/x11/window_catalog_x11.h"
#include "capture/xdg/xdg_applications.h"

namespace vumo::capture::x11 {

// Running applications are the processes with managed windows. Hiding one iconifies its windows and
// marks them, so that it reads hidden until one of them is shown again; one minimised window does not
// hide its application.
class WorkspaceServiceX11 : public WorkspaceService {
 public:
  WorkspaceServiceX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<WindowActionsX11> actions)
      : catalog_(std::move(catalog)), actions_(std::move(actions)), applications_(XdgApplications::fromEnvironment()) {}

  std::optional<RunningApplication> runningApplication(int32_t pid) override;
  std::vector<RunningApplication> runningApplications() override;
  // The largest _NET_WM_ICON of the application's front window that has one.
  Image::Ptr applicationIcon(int32_t pid) override;
  // The _NET_WM_ICON size nearest the bound (see nearestNetWmIcon).
  Image::Ptr applicationIconNear(int32_t pid, const Size& bound) override;
  bool activate(int32_t pid, uint32_t activationOptions) override;
  bool hide(int32_t pid) override;
  bool unhide(int32_t pid) override;
  bool terminate(int32_t pid, bool force) override;
  std::optional<std::string> fullPathForApplication(const std::string& name) override;
  Image::Ptr iconForFile(const std::string& path) override;

 private:
  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<WindowActionsX11> actions_;
  XdgApplications applications_;
};

}  // namespace vumo::capture::x11
