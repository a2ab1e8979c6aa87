#pragma once

#include <string>

#include "capture/accessibility_service.h"
#include "capture/geometry.h"

namespace vumo::capture {

// What a backend knows of a window, from which its accessibility attributes are answered.
struct AXWindowState {
  std::string title;
  std::string subrole;
  bool minimized = false;
  bool fullScreen = false;
  bool main = false;
  Point position;  // global display coordinates
  Size size;
};

AXError readWindowAttribute(const AXWindowState& window, const std::string& attribute, AXValue* value);

// What setting a window attribute asks for. Only "AXMain" (true) and "AXMinimized" can be set.
enum class AXWindowRequest { None, MakeMain, Minimize, Restore };
AXError windowRequestFor(const std::string& attribute, const AXValue& value, AXWindowRequest* request);

}  // namespace vumo::capture
