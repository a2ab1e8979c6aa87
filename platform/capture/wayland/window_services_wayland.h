#pragma once

#include <memory>

#include "capture/wayland/foreign_toplevels_wayland.h"
#include "capture/wayland/screencast_session_wayland.h"
#include "capture/window_image_service.h"
#include "capture/window_list_service.h"

namespace vumo::capture::wayland {

// Windows are listed where the compositor tells them to any client (wlroots: by title and state alone),
// else the list is empty; no window picture can be read either way. A window the user chose in the
// portal's dialog is one of the displays. Screen areas are cut out of the displays' latest frames.
class WindowServicesWayland : public WindowListService, public WindowImageService {
 public:
  WindowServicesWayland(std::shared_ptr<ScreenCastSession> session,
                        std::unique_ptr<ForeignToplevelsWayland> toplevels)
      : session_(std::move(session)), toplevels_(std::move(toplevels)) {}

  std::vector<WindowInfo> windowList(uint32_t options, uint32_t windowId) override {
    return toplevels_ ? toplevels_->windows(options, windowId) : std::vector<WindowInfo>{};
  }
  Image::Ptr windowImage(uint32_t) override { return nullptr; }
  Image::Ptr screenAreaImage(const Rect& area) override;
  Image::Ptr composedImage(const std::vector<uint32_t>&, const Rect&) override { return nullptr; }

 private:
  std::shared_ptr<ScreenCastSession> session_;
  const std::unique_ptr<ForeignToplevelsWayland> toplevels_;  // nullptr where no window is told
};

}  // namespace vumo::capture::wayland
