#include "capture/ax_window_attributes.h"

namespace vumo::capture {

AXError readWindowAttribute(const AXWindowState& window, const std::string& attribute, AXValue* value) {
  if (attribute == ax::kTitle) {
    *value = window.title;
  } else if (attribute == ax::kSubrole) {
    *value = window.subrole;
  } else if (attribute == ax::kMinimized) {
    *value = window.minimized;
  } else if (attribute == ax::kFullScreen) {
    *value = window.fullScreen;
  } else if (attribute == ax::kPosition) {
    *value = window.position;
  } else if (attribute == ax::kSize) {
    *value = window.size;
  } else if (attribute == ax::kMain) {
    *value = window.main;
  } else {
    return AXError::AttributeUnsupported;
  }
  return AXError::Success;
}

AXError windowRequestFor(const std::string& attribute, const AXValue& value, AXWindowRequest* request) {
  if (attribute != ax::kMain && attribute != ax::kMinimized) return AXError::AttributeUnsupported;
  const bool* flag = std::get_if<bool>(&value);
  if (flag == nullptr) return AXError::IllegalArgument;
  if (attribute == ax::kMain) {
    *request = *flag ? AXWindowRequest::MakeMain : AXWindowRequest::None;
  } else {
    *request = *flag ? AXWindowRequest::Minimize : AXWindowRequest::Restore;
  }
  return AXError::Success;
}

}  // namespace vumo::capture
