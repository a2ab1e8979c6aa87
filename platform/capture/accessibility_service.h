#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "capture/geometry.h"

namespace vumo::capture {

// Attribute names of window elements.
namespace ax {
inline constexpr char kTitle[] = "AXTitle";
inline constexpr char kSubrole[] = "AXSubrole";
inline constexpr char kMinimized[] = "AXMinimized";
inline constexpr char kFullScreen[] = "AXFullScreen";
inline constexpr char kPosition[] = "AXPosition";  // Point, global display coordinates
inline constexpr char kSize[] = "AXSize";          // Size
inline constexpr char kMain[] = "AXMain";          // bool
inline constexpr char kWindows[] = "AXWindows";    // the windows of an application element, front to back
inline constexpr char kStandardWindowSubrole[] = "AXStandardWindow";
inline constexpr char kDialogSubrole[] = "AXDialog";
inline constexpr char kUnknownSubrole[] = "AXUnknown";
}  // namespace ax

enum class AXError : int32_t {
  Success = 0,
  Failure = -25200,
  IllegalArgument = -25201,
  InvalidElement = -25202,
  CannotComplete = -25204,
  AttributeUnsupported = -25205,
  APIDisabled = -25211,
  NoValue = -25212,
};

using AXValue = std::variant<std::string, bool, Point, Size>;

class AXElement;
using AXElementPtr = std::shared_ptr<AXElement>;

// An element of another application's user interface: the application itself or one of its windows.
// Holding the pointer keeps the element usable; an element whose window is gone answers InvalidElement.
class AXElement {
 public:
  virtual ~AXElement() = default;

  virtual AXError copyAttributeValue(const std::string& attribute, AXValue* value) = 0;
  // Up to maxCount elements of an array attribute (kWindows), from index on.
  virtual AXError copyAttributeValues(const std::string& attribute, size_t index, size_t maxCount,
                                      std::vector<AXElementPtr>* values) = 0;
  virtual AXError setAttributeValue(const std::string& attribute, const AXValue& value) = 0;
  virtual AXError pid(int32_t* pid) = 0;
};

class AccessibilityService {
 public:
  virtual ~AccessibilityService() = default;

  // Whether this process may read and change other applications' elements (asked without prompting).
  virtual bool isProcessTrusted() = 0;
  // Never null; for a process id without a running application every call on it fails.
  virtual AXElementPtr createApplication(int32_t pid) = 0;
  virtual AXElementPtr createSystemWide() = 0;
  // Brings the process to the front: only its front window, or all its windows.
  virtual bool setFrontProcess(int32_t pid, bool frontWindowOnly) = 0;
};

}  // namespace vumo::capture
