#include "capture/x11/window_list_service_x11.h"

#include <algorithm>
#include <fstream>


namespace vumo::capture::x11 {
namespace {

// Window levels as the capture code knows them: only "above 0" and "0" matter to it.
constexpr int32_t kDesktopLevel = -2147483623;
constexpr int32_t kFloatingLevel = 3;
constexpr int32_t kDockLevel = 20;
constexpr int32_t kNotificationLevel = 25;

int32_t layerOf(const ClientWindow& w, const X11Atoms& atoms) {
  if (w.type == atoms.typeDesktop) return kDesktopLevel;
  if (w.type == atoms.typeNotification) return kNotificationLevel;
  if (w.type == atoms.typeDock) return kDockLevel;
  if (w.hasState(atoms.netWmStateAbove)) return kFloatingLevel;
  return 0;
}

}  // namespace

std::string ownerNameOf(const ClientWindow& window) {
  if (!window.wmClass.empty()) return window.wmClass;
  if (window.pid <= 0) return {};
  std::ifstream comm("/proc/" + std::to_string(window.pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<WindowInfo> WindowListServiceX11::windowList(uint32_t options, uint32_t windowId) {
  const X11Atoms& atoms = catalog_->atoms();
  std::vector<xcb_window_t> clients = catalog_->clientsFrontToBack();
  if (options & window_list_option::kIncludingWindow) {
    const bool listed = std::find(clients.begin(), clients.end(), windowId) != clients.end();
    clients.assign(listed ? 1 : 0, windowId);
  }
  const auto screen = catalog_->screen().current();
  const DisplayLayout& layout = screen->layout;
  const auto desktop = catalog_->currentDesktop();
  std::vector<WindowInfo> list;
  for (const ClientWindow& w : catalog_->describe(clients)) {
    const bool onScreen = catalog_->isOnScreen(w, desktop);
    if ((options & window_list_option::kOnScreenOnly) && !onScreen) continue;
    if ((options & window_list_option::kExcludeDesktopElements) && w.type == atoms.typeDesktop) continue;
    WindowInfo info;
    info.number = w.client;
    info.name = w.name;
    info.ownerName = ownerNameOf(w);
    info.ownerPid = w.pid;
    info.bounds = layout.toGlobal(w.frameArea);
    info.layer = layerOf(w, atoms);
    info.alpha = w.opacity ? *w.opacity / double(0xffffffffu) : 1.0;
    info.sharingState = 1;
    info.onScreen = onScreen;
    info.minimized = w.hasState(atoms.netWmStateHidden);
    list.push_back(std::move(info));
  }
  return list;
}

}  // namespace vumo::capture::x11
