#pragma once

#include <memory>

#include "capture/display_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/opaque_screen_grabber_x11.h"
#include "capture/x11/screen_geometry_x11.h"

namespace vumo::capture::x11 {

// Displays are the active RandR monitors; the main display is the primary monitor, else the first.
class DisplayServiceX11 : public DisplayService {
 public:
  // Without an opaque grabber, bitmaps are copies of display images.
  DisplayServiceX11(std::shared_ptr<ScreenGeometry> screen, std::shared_ptr<ImageGrabber> grabber,
                    std::unique_ptr<OpaqueScreenGrabber> opaqueGrabber);

  std::vector<Display> displays() override;
  Image::Ptr displayImage(uint32_t displayId) override;
  std::optional<Bitmap> displayBitmap(uint32_t displayId) override;
  std::unique_ptr<DisplayChanges> watchChanges(uint32_t displayId) override;
  bool readAreas(uint32_t displayId, Bitmap& picture, const std::vector<Rect>& areas) override;

 private:
  // The part of the display's monitor that lies on the root, in root pixels.
  std::optional<Rect> readableArea(uint32_t displayId);

  std::shared_ptr<ScreenGeometry> screen_;
  std::shared_ptr<ImageGrabber> grabber_;
  std::unique_ptr<OpaqueScreenGrabber> opaqueGrabber_;
};

}  // namespace vumo::capture::x11
