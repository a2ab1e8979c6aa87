#pragma once

#include <memory>

#include "capture/accessibility_service.h"
#include "capture/x11/window_actions_x11.h"
#include "capture/x11/window_catalog_x11.h"

namespace vumo::capture::x11 {

// Accessibility on X11 is what an EWMH window manager offers: a process's windows are the clients that
// carry its pid, their attributes come from their properties and frames, and requests go through the
// window manager. Trusted while such a window manager runs.
class AccessibilityServiceX11 : public AccessibilityService {
 public:
  AccessibilityServiceX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<WindowActionsX11> actions)
      : catalog_(std::move(catalog)), actions_(std::move(actions)) {}

  bool isProcessTrusted() override;
  AXElementPtr createApplication(int32_t pid) override;
  AXElementPtr createSystemWide() override;
  bool setFrontProcess(int32_t pid, bool frontWindowOnly) override;

 private:
  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<WindowActionsX11> actions_;
};

// The windows of a process that count as its application windows (no docks, no desktops), front to back.
std::vector<ClientWindow> applicationWindows(const WindowCatalog& catalog, int32_t pid);

}  // namespace vumo::capture::x11
