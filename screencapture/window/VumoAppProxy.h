#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "capture/accessibility_service.h"
#include "capture/image/image.h"
#include "capture/workspace_service.h"

namespace vumo::capture {
class Platform;
}

class VumoWindow;
class VumoWindowProxy;

// One running application, addressed by process id: its accessibility element and its record as the
// workspace knew it at creation. Without a running process the flags read false, the strings empty, and
// every action fails.
class VumoAppProxy {
 public:
  VumoAppProxy(std::shared_ptr<vumo::capture::Platform> platform, int32_t pid);

  int32_t pid() const { return pid_; }
  const std::optional<vumo::capture::RunningApplication>& runningApplication() const { return running_; }
  const vumo::capture::AXElementPtr& app() const { return app_; }

  std::string title() const;
  std::string name() const;
  int32_t processIdentifier() const;
  std::string bundleIdentifier() const;
  vumo::capture::Image::Ptr icon() const;
  bool isActive() const;
  bool isHidden() const;
  bool isTerminated() const;

  // Brings all its windows forward.
  bool activate();
  // Activates it regardless of the application in front.
  bool focus();
  bool show();
  bool hide();
  // Forced when options holds "force" set to true.
  bool terminate(const std::map<std::string, bool>& options);

  // The first of its accessibility windows (up to 100) whose title matches the window's name either way
  // and whose size and position equal the window's bounds; nullptr when none does or without trust.
  std::shared_ptr<VumoWindowProxy> windowWithWindowId(const VumoWindow& window);
  bool focusWindow(const VumoWindow& window);

 private:
  std::shared_ptr<vumo::capture::Platform> platform_;
  int32_t pid_;
  vumo::capture::AXElementPtr app_;
  std::optional<vumo::capture::RunningApplication> running_;
};
