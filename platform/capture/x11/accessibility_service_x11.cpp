#include "capture/x11/accessibility_service_x11.h"

#include "capture/ax_window_attributes.h"
#include "capture/x11/x11_property.h"

namespace vumo::capture::x11 {
namespace {

class WindowElementX11 : public AXElement {
 public:
  WindowElementX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<WindowActionsX11> actions,
                   xcb_window_t client)
      : catalog_(std::move(catalog)), actions_(std::move(actions)), client_(client) {}

  AXError copyAttributeValue(const std::string& attribute, AXValue* value) override {
    const auto w = catalog_->describeOne(client_);
    if (!w) return AXError::InvalidElement;
    const X11Atoms& atoms = catalog_->atoms();
    AXWindowState state;
    state.title = w->name;
    const bool standard = w->type == XCB_ATOM_NONE || w->type == atoms.typeNormal;
    state.subrole = standard ? ax::kStandardWindowSubrole
                             : w->type == atoms.typeDialog ? ax::kDialogSubrole : ax::kUnknownSubrole;
    // Hiding an application iconifies its windows too; those count as hidden, not minimised.
    state.minimized = w->hasState(atoms.netWmStateHidden) && !w->hiddenWithApplication;
    state.fullScreen = w->hasState(atoms.netWmStateFullscreen);
    // Asked only when wanted: each costs a round trip.
    if (attribute == ax::kMain) state.main = catalog_->activeWindow() == client_;
    if (attribute == ax::kPosition) state.position = catalog_->screen().current()->layout.toGlobal(w->frameArea).origin;
    state.size = w->frameArea.size;
    return readWindowAttribute(state, attribute, value);
  }

  AXError copyAttributeValues(const std::string&, size_t, size_t, std::vector<AXElementPtr>*) override {
    return AXError::AttributeUnsupported;
  }

  AXError setAttributeValue(const std::string& attribute, const AXValue& value) override {
    AXWindowRequest request = AXWindowRequest::None;
    if (const AXError e = windowRequestFor(attribute, value, &request); e != AXError::Success) return e;
    if (!catalog_->describeOne(client_)) return AXError::InvalidElement;
    bool done = true;
    if (request == AXWindowRequest::MakeMain) done = actions_->activate(client_);
    if (request == AXWindowRequest::Minimize) done = actions_->iconify(client_);
    if (request == AXWindowRequest::Restore) done = actions_->restore(client_);
    return done ? AXError::Success : AXError::CannotComplete;
  }

  AXError pid(int32_t* pid) override {
    const auto w = catalog_->describeOne(client_);
    if (!w) return AXError::InvalidElement;
    if (w->pid <= 0) return AXError::CannotComplete;
    *pid = w->pid;
    return AXError::Success;
  }

 private:
  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<WindowActionsX11> actions_;
  xcb_window_t client_;
};

class ApplicationElementX11 : public AXElement {
 public:
  ApplicationElementX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<WindowActionsX11> actions,
                        int32_t pid)
      : catalog_(std::move(catalog)), actions_(std::move(actions)), pid_(pid) {}

  AXError copyAttributeValue(const std::string&, AXValue*) override { return AXError::AttributeUnsupported; }

  AXError copyAttributeValues(const std::string& attribute, size_t index, size_t maxCount,
                              std::vector<AXElementPtr>* values) override {
    if (attribute != ax::kWindows) return AXError::AttributeUnsupported;
    if (pid_ <= 0) return AXError::CannotComplete;
    values->clear();
    const auto windows = applicationWindows(*catalog_, pid_);
    for (size_t i = index; i < windows.size() && values->size() < maxCount; ++i) {
      values->push_back(std::make_shared<WindowElementX11>(catalog_, actions_, windows[i].client));
    }
    return AXError::Success;
  }

  AXError setAttributeValue(const std::string&, const AXValue&) override { return AXError::AttributeUnsupported; }

  AXError pid(int32_t* pid) override {
    *pid = pid_;
    return AXError::Success;
  }

 private:
  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<WindowActionsX11> actions_;
  int32_t pid_;
};

}  // namespace

std::vector<ClientWindow> applicationWindows(const WindowCatalog& catalog, int32_t pid) {
  const X11Atoms& atoms = catalog.atoms();
  std::vector<ClientWindow> windows;
  for (ClientWindow& w : catalog.describeAll()) {
    if (w.pid == pid && w.type != atoms.typeDock && w.type != atoms.typeDesktop) windows.push_back(std::move(w));
  }
  return windows;
}

bool AccessibilityServiceX11::isProcessTrusted() { return catalog_->windowManagerRuns(); }

AXElementPtr AccessibilityServiceX11::createApplication(int32_t pid) {
  return std::make_shared<ApplicationElementX11>(catalog_, actions_, pid);
}

AXElementPtr AccessibilityServiceX11::createSystemWide() {
  return std::make_shared<ApplicationElementX11>(catalog_, actions_, 0);
}

bool AccessibilityServiceX11::setFrontProcess(int32_t pid, bool frontWindowOnly) {
  if (pid <= 0) return false;
  const auto windows = applicationWindows(*catalog_, pid);
  if (windows.empty()) return false;
  if (frontWindowOnly) return actions_->activate(windows.front().client);
  // Back to front, so that the front window ends on top and focused.
  bool all = true;
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) all = actions_->activate(w->client) && all;
  return all;
}

}  // namespace vumo::capture::x11
