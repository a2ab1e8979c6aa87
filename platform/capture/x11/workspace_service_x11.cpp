#include "capture/x11/workspace_service_x11.h"

#include <limits>
#include <map>

#include "capture/x11/accessibility_service_x11.h"
#include "capture/x11/net_wm_icon_x11.h"
#include "capture/x11/window_list_service_x11.h"
#include "capture/x11/x11_property.h"

namespace vumo::capture::x11 {
namespace {

constexpr uint32_t kMaxIconBytes = 8u << 20;

// Windows are front to back, so the first window of a process names it.
std::vector<RunningApplication> applicationsOf(const std::vector<ClientWindow>& windows, xcb_window_t active,
                                               const X11Atoms& atoms) {
  std::vector<RunningApplication> apps;
  std::map<int32_t, size_t> index;
  std::map<int32_t, bool> allHidden;
  for (const ClientWindow& w : windows) {
    if (w.pid <= 0) continue;
    auto [it, added] = index.emplace(w.pid, apps.size());
    if (added) {
      RunningApplication app;
      app.pid = w.pid;
      app.localizedName = ownerNameOf(w);
      app.bundleIdentifier = w.wmInstance;
      apps.push_back(app);
      allHidden[w.pid] = true;
    }
    RunningApplication& app = apps[it->second];
    app.active = app.active || w.client == active;
    allHidden[w.pid] = allHidden[w.pid] && w.hiddenWithApplication && w.hasState(atoms.netWmStateHidden);
  }
  for (RunningApplication& app : apps) app.hidden = allHidden[app.pid];
  return apps;
}

}  // namespace

std::vector<RunningApplication> WorkspaceServiceX11::runningApplications() {
  return applicationsOf(catalog_->describeAll(), catalog_->activeWindow(), catalog_->atoms());
}

std::optional<RunningApplication> WorkspaceServiceX11::runningApplication(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  for (RunningApplication& app : runningApplications()) {
    if (app.pid == pid) return app;
  }
  return std::nullopt;
}

Image::Ptr WorkspaceServiceX11::applicationIcon(int32_t pid) {
  const double unbounded = std::numeric_limits<double>::infinity();
  return applicationIconNear(pid, Size{unbounded, unbounded});
}

Image::Ptr WorkspaceServiceX11::applicationIconNear(int32_t pid, const Size& bound) {
  xcb_connection_t* c = catalog_->connection().get();
  for (const ClientWindow& w : applicationWindows(*catalog_, pid)) {
    auto pending = requestProperty(c, w.client, catalog_->atoms().netWmIcon, kMaxIconBytes);
    if (auto icon = nearestNetWmIcon(values32(takeProperty(pending)), bound)) return icon;
  }
  return nullptr;
}

bool WorkspaceServiceX11::activate(int32_t pid, uint32_t activationOptions) {
  auto windows = applicationWindows(*catalog_, pid);
  if (windows.empty()) return false;
  if (!(activationOptions & activation_option::kAllWindows)) windows.resize(1);
  bool all = true;
  // Back to front, so that the front window ends on top and focused.
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    if (w->hiddenWithApplication) actions_->setHiddenMark(w->client, false);
    all = actions_->activate(w->client) && all;
  }
  return all;
}

bool WorkspaceServiceX11::hide(int32_t pid) {
  const auto windows = applicationWindows(*catalog_, pid);
  if (windows.empty()) return false;
  bool all = true;
  for (const ClientWindow& w : windows) {
    all = actions_->setHiddenMark(w.client, true) && actions_->iconify(w.client) && all;
  }
  return all;
}

bool WorkspaceServiceX11::unhide(int32_t pid) {
  const auto windows = applicationWindows(*catalog_, pid);
  if (windows.empty()) return false;
  bool all = true;
  for (const ClientWindow& w : windows) {
    if (!w.hiddenWithApplication) continue;
    all = actions_->setHiddenMark(w.client, false) && actions_->restore(w.client) && all;
  }
  return all;
}

bool WorkspaceServiceX11::terminate(int32_t pid, bool force) {
  const auto windows = applicationWindows(*catalog_, pid);
  bool any = false;
  for (const ClientWindow& w : windows) any = (force ? actions_->kill(w.client) : actions_->close(w.client)) || any;
  return any;
}

std::optional<std::string> WorkspaceServiceX11::fullPathForApplication(const std::string& name) {
  return applications_.desktopEntryFor(name);
}

Image::Ptr WorkspaceServiceX11::iconForFile(const std::string& path) { return applications_.iconForFile(path); }

}  // namespace vumo::capture::x11
