#include "capture/no_display/no_display_platform.h"

#include "capture/xdg/xdg_applications.h"

namespace vumo::capture {
namespace {

class NoDisplayElement : public AXElement {
 public:
  explicit NoDisplayElement(int32_t pid) : pid_(pid) {}
  AXError copyAttributeValue(const std::string&, AXValue*) override { return AXError::APIDisabled; }
  AXError copyAttributeValues(const std::string&, size_t, size_t, std::vector<AXElementPtr>*) override {
    return AXError::APIDisabled;
  }
  AXError setAttributeValue(const std::string&, const AXValue&) override { return AXError::APIDisabled; }
  AXError pid(int32_t* pid) override {
    *pid = pid_;
    return AXError::Success;
  }

 private:
  int32_t pid_;
};

struct NoDisplays : DisplayService {
  std::vector<Display> displays() override { return {}; }
  Image::Ptr displayImage(uint32_t) override { return nullptr; }
};

struct NoWindows : WindowListService, WindowImageService {
  std::vector<WindowInfo> windowList(uint32_t, uint32_t) override { return {}; }
  Image::Ptr windowImage(uint32_t) override { return nullptr; }
  Image::Ptr screenAreaImage(const Rect&) override { return nullptr; }
  Image::Ptr composedImage(const std::vector<uint32_t>&, const Rect&) override { return nullptr; }
};

struct NoCursor : CursorService {
  std::optional<CursorImage> currentCursor() override { return std::nullopt; }
  Point mouseLocation() override { return {}; }
  uint32_t pressedMouseButtons() override { return 0; }
};

struct NoAccessibility : AccessibilityService {
  bool isProcessTrusted() override { return false; }
  AXElementPtr createApplication(int32_t pid) override { return std::make_shared<NoDisplayElement>(pid); }
  AXElementPtr createSystemWide() override { return std::make_shared<NoDisplayElement>(0); }
  bool setFrontProcess(int32_t, bool) override { return false; }
};

struct NoRunningApplications : WorkspaceService {
  std::optional<RunningApplication> runningApplication(int32_t) override { return std::nullopt; }
  std::vector<RunningApplication> runningApplications() override { return {}; }
  Image::Ptr applicationIcon(int32_t) override { return nullptr; }
  bool activate(int32_t, uint32_t) override { return false; }
  bool hide(int32_t) override { return false; }
  bool unhide(int32_t) override { return false; }
  bool terminate(int32_t, bool) override { return false; }
  std::optional<std::string> fullPathForApplication(const std::string& name) override {
    return applications.desktopEntryFor(name);
  }
  Image::Ptr iconForFile(const std::string& path) override { return applications.iconForFile(path); }

  XdgApplications applications = XdgApplications::fromEnvironment();
};

class NoDisplayPlatform : public Platform {
 public:
  DisplayService& displays() override { return displays_; }
  WindowListService& windowList() override { return windows_; }
  WindowImageService& windowImages() override { return windows_; }
  CursorService& cursor() override { return cursor_; }
  AccessibilityService& accessibility() override { return accessibility_; }
  WorkspaceService& workspace() override { return workspace_; }

 private:
  NoDisplays displays_;
  NoWindows windows_;
  NoCursor cursor_;
  NoAccessibility accessibility_;
  NoRunningApplications workspace_;
};

}  // namespace

std::shared_ptr<Platform> createNoDisplayPlatform() { return std::make_shared<NoDisplayPlatform>(); }

}  // namespace vumo::capture
