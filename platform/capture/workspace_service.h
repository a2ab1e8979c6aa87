#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/image.h"

namespace vumo::capture {

// A running application as it was when asked.
struct RunningApplication {
  int32_t pid = 0;
  std::string localizedName;
  std::string bundleIdentifier;
  bool active = false;
  bool hidden = false;
  bool terminated = false;
};

namespace activation_option {
constexpr uint32_t kAllWindows = 1;          // bring every window of the application forward
constexpr uint32_t kIgnoringOtherApps = 2;   // activate regardless of the application in front
}  // namespace activation_option

class WorkspaceService {
 public:
  virtual ~WorkspaceService() = default;

  virtual std::optional<RunningApplication> runningApplication(int32_t pid) = 0;
  virtual std::vector<RunningApplication> runningApplications() = 0;
  virtual Image::Ptr applicationIcon(int32_t pid) = 0;
  // The application's icon of the size that scales best to `bound` (pixels) where it has several.
  virtual Image::Ptr applicationIconNear(int32_t pid, const Size& bound) {
    (void)bound;
    return applicationIcon(pid);
  }

  // True when the request was made.
  virtual bool activate(int32_t pid, uint32_t activationOptions) = 0;
  virtual bool hide(int32_t pid) = 0;
  virtual bool unhide(int32_t pid) = 0;
  virtual bool terminate(int32_t pid, bool force) = 0;

  // Where the application of that name is installed; nullopt when it cannot be found.
  virtual std::optional<std::string> fullPathForApplication(const std::string& name) = 0;
  // The icon that stands for the file; nullptr when there is none.
  virtual Image::Ptr iconForFile(const std::string& path) = 0;
};

}  // namespace vumo::capture
