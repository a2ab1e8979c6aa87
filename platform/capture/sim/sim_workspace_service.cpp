#include <algorithm>

#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {
namespace {
RunningApplication record(const SimApplication& app) {
  return RunningApplication{app.pid, app.localizedName, app.bundleIdentifier, app.active, app.hidden, false};
}
}  // namespace

std::optional<RunningApplication> SimWorkspaceService::runningApplication(int32_t pid) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  const SimApplication* app = world_->findApplication(pid);
  if (app == nullptr) return std::nullopt;
  return record(*app);
}

std::vector<RunningApplication> SimWorkspaceService::runningApplications() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  std::vector<RunningApplication> all;
  for (const auto& entry : world_->applications) all.push_back(record(entry.second));
  return all;
}

Image::Ptr SimWorkspaceService::applicationIcon(int32_t pid) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  const SimApplication* app = world_->findApplication(pid);
  return app ? app->icon : nullptr;
}

bool SimWorkspaceService::activate(int32_t pid, uint32_t activationOptions) {
  if (!unhide(pid)) return false;
  std::lock_guard<std::mutex> lock(world_->mutex);
  world_->bringToFront(pid, activationOptions & activation_option::kAllWindows);
  return true;
}

bool SimWorkspaceService::hide(int32_t pid) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  SimApplication* app = world_->findApplication(pid);
  if (app == nullptr) return false;
  app->hidden = true;
  app->active = false;
  for (SimWindow& w : world_->windows) {
    if (w.ownerPid != pid || !w.onScreen) continue;
    w.onScreen = false;
    w.hiddenWithApplication = true;
  }
  return true;
}

bool SimWorkspaceService::unhide(int32_t pid) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  SimApplication* app = world_->findApplication(pid);
  if (app == nullptr) return false;
  app->hidden = false;
  for (SimWindow& w : world_->windows) {
    if (w.ownerPid != pid || !w.hiddenWithApplication) continue;
    w.onScreen = true;
    w.hiddenWithApplication = false;
  }
  return true;
}

bool SimWorkspaceService::terminate(int32_t pid, bool) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  if (world_->applications.erase(pid) == 0) return false;
  auto& windows = world_->windows;
  windows.erase(std::remove_if(windows.begin(), windows.end(), [pid](const SimWindow& w) { return w.ownerPid == pid; }),
                windows.end());
  return true;
}

std::optional<std::string> SimWorkspaceService::fullPathForApplication(const std::string& name) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  auto it = world_->applicationPaths.find(name);
  if (it == world_->applicationPaths.end()) return std::nullopt;
  return it->second;
}

Image::Ptr SimWorkspaceService::iconForFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  auto it = world_->fileIcons.find(path);
  return it == world_->fileIcons.end() ? nullptr : it->second;
}

}  // namespace vumo::capture::sim
