#pragma once

#include <memory>

#include "capture/display_service.h"
#include "capture/wayland/screencast_session_wayland.h"

namespace vumo::capture::wayland {

// The displays are the sources the user chose in the portal's dialog (a chosen window too), each as
// large as its stream's picture (before that is negotiated, as the portal says). Changes are known per
// frame: with no new frame the picture is the same, and before the first there is none to read.
class DisplayServiceWayland : public DisplayService {
 public:
  explicit DisplayServiceWayland(std::shared_ptr<ScreenCastSession> session) : session_(std::move(session)) {}

  std::vector<Display> displays() override;
  Image::Ptr displayImage(uint32_t displayId) override;
  std::optional<Bitmap> displayBitmap(uint32_t displayId) override;
  bool awaitsFirstPicture(uint32_t displayId) override;
  std::unique_ptr<DisplayChanges> watchChanges(uint32_t displayId) override;

 private:
  std::shared_ptr<ScreenCastSession> session_;
};

}  // namespace vumo::capture::wayland
