#include "capture/x11/x11_platform.h"

#include "capture/x11/accessibility_service_x11.h"
#include "capture/x11/cursor_service_x11.h"
#include "capture/x11/display_service_x11.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/window_actions_x11.h"
#include "capture/x11/window_catalog_x11.h"
#include "capture/x11/window_image_service_x11.h"
#include "capture/x11/window_list_service_x11.h"
#include "capture/x11/workspace_service_x11.h"

namespace vumo::capture::x11 {
namespace {

class X11Platform : public Platform {
 public:
  explicit X11Platform(std::shared_ptr<X11Connection> connection)
      : screen_(std::make_shared<ScreenGeometry>(connection)),
        catalog_(std::make_shared<WindowCatalog>(connection, screen_)),
        grabber_(std::make_shared<ImageGrabber>(connection)),
        actions_(std::make_shared<WindowActionsX11>(catalog_)),
        displays_(screen_, grabber_, OpaqueScreenGrabber::create(connection)),
        windowList_(catalog_),
        windowImages_(catalog_, grabber_, OpaqueScreenGrabber::create(connection)),
        cursor_(connection, screen_),
        accessibility_(catalog_, actions_),
        workspace_(catalog_, actions_) {}

  DisplayService& displays() override { return displays_; }
  WindowListService& windowList() override { return windowList_; }
  WindowImageService& windowImages() override { return windowImages_; }
  CursorService& cursor() override { return cursor_; }
  AccessibilityService& accessibility() override { return accessibility_; }
  WorkspaceService& workspace() override { return workspace_; }
  std::shared_ptr<void> beginQueryBatch() override {
    catalog_->openBatch();
    return std::shared_ptr<void>(nullptr, [catalog = catalog_](void*) { catalog->closeBatch(); });
  }

 private:
  std::shared_ptr<ScreenGeometry> screen_;
  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<ImageGrabber> grabber_;
  std::shared_ptr<WindowActionsX11> actions_;
  DisplayServiceX11 displays_;
  WindowListServiceX11 windowList_;
  WindowImageServiceX11 windowImages_;
  CursorServiceX11 cursor_;
  AccessibilityServiceX11 accessibility_;
  WorkspaceServiceX11 workspace_;
};

}  // namespace

std::shared_ptr<Platform> createX11Platform(const char* displayName) {
  auto connection = X11Connection::open(displayName);
  if (!connection) return nullptr;
  return std::make_shared<X11Platform>(std::move(connection));
}

}  // namespace vumo::capture::x11
