#pragma once

#include <memory>

#include "capture/display_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/screen_geometry_x11.h"

namespace vumo::capture::x11 {

// Displays are the active RandR monitors; the main display is the primary monitor, else the first.
class DisplayServiceX11 : public DisplayService {
 public:
  DisplayServiceX11(std::shared_ptr<ScreenGeometry> screen, std::shared_ptr<ImageGrabber> grabber)
      : screen_(std::move(screen)), grabber_(std::move(grabber)) {}

  std::vector<Display> displays() override;
  Image::Ptr displayImage(uint32_t displayId) override;

 private:
  std::shared_ptr<ScreenGeometry> screen_;
  std::shared_ptr<ImageGrabber> grabber_;
};

}  // namespace vumo::capture::x11
