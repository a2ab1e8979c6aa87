// The capture interface object's operations behind the thumbnail interface: each logs, then asks the window
// manager of the current session.
#include "screencapture/api/ScreenCaptureImpl.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindowManager.h"

using vumo::kLogNotice;
namespace log_module = vumo::log_module;

#define IMPL_LOG(...) LogPrint(kLogNotice, log_module::kScreenCaptureImpl, __LINE__, __VA_ARGS__)

bool ScreenCaptureImpl::SetThumbnailSize(const vumo_windowthumbnail_size *imageSize,
                                         const vumo_windowthumbnail_size *iconSize) {
  const auto manager = windowManager();
  if (!manager) return true;
  vumo::window::ThumbnailBounds bounds = manager->thumbnailBounds();
  const auto side = [](double value) { return static_cast<int>(value); };
  const vumo_windowthumbnail_size image = imageSize ? *imageSize
                                                    : vumo_windowthumbnail_size{side(bounds.image.width),
                                                                                side(bounds.image.height)};
  const vumo_windowthumbnail_size icon = iconSize ? *iconSize
                                                  : vumo_windowthumbnail_size{side(bounds.icon.width),
                                                                              side(bounds.icon.height)};
  IMPL_LOG("%s, image size: %d/%d, icon size: %d/%d", "SetThumbnailSize", image.width, image.height, icon.width,
           icon.height);
  manager->setThumbnailSize(vumo::window::cappedThumbnailBound(image.width, image.height, "image size"),
                            vumo::window::cappedThumbnailBound(icon.width, icon.height, "icon size"));
  return true;
}

bool ScreenCaptureImpl::RegistTargetWindow(uint32_t window) {
  IMPL_LOG("%s", "RegistTargetWindow");
  const auto manager = windowManager();
  return manager && manager->registTargetWindow(window);
}

bool ScreenCaptureImpl::UnRegistTargetWindow(uint32_t window) {
  IMPL_LOG("%s", "UnRegistTargetWindow");
  const auto manager = windowManager();
  return manager && manager->unRegistTargetWindowId(window);
}

bool ScreenCaptureImpl::ShowTargetWindow(uint32_t window, int command) {
  IMPL_LOG("%s", "ShowTargetWindow");
  const auto manager = windowManager();
  return manager && manager->showTargetWindow(window, command);
}

bool ScreenCaptureImpl::CheckTargetWindow(uint32_t window) {
  IMPL_LOG("%s", "CheckTargetWindow");
  const auto manager = windowManager();
  return manager && manager->checkTargetWindowStatusIsNormal(window, false);
}
