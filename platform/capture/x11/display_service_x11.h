#pragma once

#include <memory>

#include "capture/display_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/x11_connection.h"

namespace vumo::capture::x11 {

// Displays are the active RandR monitors; the main display is the primary monitor, else the first.
class DisplayServiceX11 : public DisplayService {
 public:
  DisplayServiceX11(std::shared_ptr<X11Connection> connection, std::shared_ptr<ImageGrabber> grabber)
      : connection_(std::move(connection)), grabber_(std::move(grabber)) {}

  std::vector<Display> displays() override;
  Image::Ptr displayImage(uint32_t displayId) override;

 private:
  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<ImageGrabber> grabber_;
};

}  // namespace vumo::capture::x11
