#pragma once

#include <memory>

#include "capture/window_image_service.h"
#include "capture/window_list_service.h"
#include "capture/wayland/screencast_session_wayland.h"

namespace vumo::capture::wayland {

// A Wayland compositor tells a client nothing about other clients' windows, so the list is empty and no
// window picture can be read; a window the user chose in the portal's dialog is one of the displays.
// Screen areas are cut out of the displays' latest frames.
class WindowServicesWayland : public WindowListService, public WindowImageService {
 public:
  explicit WindowServicesWayland(std::shared_ptr<ScreenCastSession> session) : session_(std::move(session)) {}

  std::vector<WindowInfo> windowList(uint32_t, uint32_t) override { return {}; }
  Image::Ptr windowImage(uint32_t) override { return nullptr; }
  Image::Ptr screenAreaImage(const Rect& area) override;
  Image::Ptr composedImage(const std::vector<uint32_t>&, const Rect&) override { return nullptr; }

 private:
  std::shared_ptr<ScreenCastSession> session_;
};

}  // namespace vumo::capture::wayland
