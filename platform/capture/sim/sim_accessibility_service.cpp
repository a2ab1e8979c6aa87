#include "capture/ax_window_attributes.h"
#include "capture/sim/sim_services.h"

namespace vumo::capture::sim {
namespace {

class SimWindowElement : public AXElement {
 public:
  SimWindowElement(std::shared_ptr<SimWorld> world, uint32_t number) : world_(std::move(world)), number_(number) {}

  AXError copyAttributeValue(const std::string& attribute, AXValue* value) override {
    std::lock_guard<std::mutex> lock(world_->mutex);
    if (!world_->trusted) return AXError::APIDisabled;
    const SimWindow* w = world_->findWindow(number_);
    if (w == nullptr) return AXError::InvalidElement;
    if (auto o = w->axOverrides.find(attribute); o != w->axOverrides.end()) {
      if (!o->second) return AXError::NoValue;
      *value = *o->second;
      return AXError::Success;
    }
    AXWindowState state;
    state.title = w->name;
    state.subrole = ax::kStandardWindowSubrole;
    state.minimized = w->minimized;
    state.main = !world_->windows.empty() && world_->windows.front().number == number_;
    state.position = world_->layout().toGlobal(w->bounds).origin;
    state.size = w->bounds.size;
    return readWindowAttribute(state, attribute, value);
  }

  AXError copyAttributeValues(const std::string&, size_t, size_t, std::vector<AXElementPtr>*) override {
    return AXError::AttributeUnsupported;
  }

  AXError setAttributeValue(const std::string& attribute, const AXValue& value) override {
    std::lock_guard<std::mutex> lock(world_->mutex);
    if (!world_->trusted) return AXError::APIDisabled;
    SimWindow* w = world_->findWindow(number_);
    if (w == nullptr) return AXError::InvalidElement;
    AXWindowRequest request = AXWindowRequest::None;
    if (const AXError e = windowRequestFor(attribute, value, &request); e != AXError::Success) return e;
    if (request == AXWindowRequest::MakeMain) {
      const int32_t pid = w->ownerPid;
      world_->raise(number_);
      world_->activate(pid);
    } else if (request != AXWindowRequest::None) {
      w->minimized = request == AXWindowRequest::Minimize;
      w->onScreen = !w->minimized;
    }
    return AXError::Success;
  }

  AXError pid(int32_t* pid) override {
    std::lock_guard<std::mutex> lock(world_->mutex);
    const SimWindow* w = world_->findWindow(number_);
    if (w == nullptr) return AXError::InvalidElement;
    *pid = w->ownerPid;
    return AXError::Success;
  }

 private:
  std::shared_ptr<SimWorld> world_;
  uint32_t number_;
};

class SimApplicationElement : public AXElement {
 public:
  SimApplicationElement(std::shared_ptr<SimWorld> world, int32_t pid) : world_(std::move(world)), pid_(pid) {}

  AXError copyAttributeValue(const std::string&, AXValue*) override { return AXError::AttributeUnsupported; }

  AXError copyAttributeValues(const std::string& attribute, size_t index, size_t maxCount,
                              std::vector<AXElementPtr>* values) override {
    std::lock_guard<std::mutex> lock(world_->mutex);
    if (!world_->trusted) return AXError::APIDisabled;
    if (attribute != ax::kWindows) return AXError::AttributeUnsupported;
    if (world_->findApplication(pid_) == nullptr) return AXError::InvalidElement;
    values->clear();
    size_t position = 0;
    for (const SimWindow& w : world_->windows) {
      if (w.ownerPid != pid_ || !w.accessible) continue;
      if (position++ < index) continue;
      if (values->size() == maxCount) break;
      values->push_back(std::make_shared<SimWindowElement>(world_, w.number));
    }
    return AXError::Success;
  }

  AXError setAttributeValue(const std::string&, const AXValue&) override { return AXError::AttributeUnsupported; }

  AXError pid(int32_t* pid) override {
    *pid = pid_;
    return AXError::Success;
  }

 private:
  std::shared_ptr<SimWorld> world_;
  int32_t pid_;
};

}  // namespace

bool SimAccessibilityService::isProcessTrusted() {
  std::lock_guard<std::mutex> lock(world_->mutex);
  return world_->trusted;
}

AXElementPtr SimAccessibilityService::createApplication(int32_t pid) {
  return std::make_shared<SimApplicationElement>(world_, pid);
}

AXElementPtr SimAccessibilityService::createSystemWide() {
  // The system-wide element has no windows of its own; pid 0 stands for no process.
  return std::make_shared<SimApplicationElement>(world_, 0);
}

bool SimAccessibilityService::setFrontProcess(int32_t pid, bool frontWindowOnly) {
  std::lock_guard<std::mutex> lock(world_->mutex);
  if (world_->findApplication(pid) == nullptr) return false;
  world_->bringToFront(pid, !frontWindowOnly);
  return true;
}

}  // namespace vumo::capture::sim
