#pragma once

#include <memory>

#include "capture/image/bitmap.h"
#include "capture/window_image_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/window_catalog_x11.h"

namespace vumo::capture::x11 {

// Window pictures come from the composite extension: every top-level window is redirected off screen,
// so its frame has a pixmap of its own that holds it whole, also where other windows cover it.
class WindowImageServiceX11 : public WindowImageService {
 public:
  WindowImageServiceX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<ImageGrabber> grabber);

  Image::Ptr windowImage(uint32_t windowId) override;
  Image::Ptr screenAreaImage(const Rect& area) override;
  Image::Ptr composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) override;

 private:
  // The part of the frame's pixmap inside `area` (root coordinates), or nullptr.
  Image::Ptr framePart(const ClientWindow& window, const Rect& area);
  Image::Ptr rootPart(const Rect& area, const Rect& rootArea);
  void paintBackground(Bitmap& canvas, const Rect& area);

  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<ImageGrabber> grabber_;
  bool redirected_ = false;
};

}  // namespace vumo::capture::x11
