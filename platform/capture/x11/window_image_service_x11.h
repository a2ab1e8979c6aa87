#pragma once

#include <memory>
#include <mutex>

#include "capture/image/bitmap.h"
#include "capture/window_image_service.h"
#include "capture/x11/image_grabber_x11.h"
#include "capture/x11/kept_composition_x11.h"
#include "capture/x11/opaque_screen_grabber_x11.h"
#include "capture/x11/root_background_x11.h"
#include "capture/x11/window_catalog_x11.h"
#include "capture/x11/window_redirection_x11.h"

namespace vumo::capture::x11 {

// Window pictures come from the composite extension: each frame whose picture is asked for is redirected
// off screen from then on, so that it has a pixmap of its own that holds it whole, also where other windows
// cover it.
class WindowImageServiceX11 : public WindowImageService {
 public:
  // With a compositor the server composes window lists; without one (no shared-memory pixmaps or
  // Render) this process does.
  WindowImageServiceX11(std::shared_ptr<WindowCatalog> catalog, std::shared_ptr<ImageGrabber> grabber,
                        std::unique_ptr<OpaqueScreenGrabber> compositor);

  Image::Ptr windowImage(uint32_t windowId) override;
  Image::Ptr screenAreaImage(const Rect& area) override;
  Image::Ptr composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) override;
  // Drawn by the server into pooled shared memory when it can compose.
  std::optional<Bitmap> windowBitmap(uint32_t windowId) override;
  std::optional<Bitmap> screenAreaBitmap(const Rect& area) override;
  std::optional<Bitmap> composedBitmap(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) override;
  // Kept on the server between calls where it can: only what changed is drawn again.
  Composition composedBitmapSince(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area,
                                  uint64_t version) override;

 private:
  // The part of the frame's pixmap inside `area` (root coordinates), or nullptr.
  Image::Ptr framePart(const ClientWindow& window, const Rect& area);
  Image::Ptr rootPart(const Rect& area, const Rect& rootArea);
  struct DesktopPicture {
    xcb_pixmap_t pixmap;
    Rect area;
    uint8_t depth;
  };
  // The desktop picture a wallpaper setter left on the root, else the root's own background.
  std::optional<DesktopPicture> desktopPicture();
  // The wallpaper alone; asked for again only after a window notice (the root's properties among them).
  std::optional<DesktopPicture> wallpaperPicture();
  std::optional<DesktopPicture> readWallpaper();
  void paintBackground(Bitmap& canvas, const Rect& area);
  std::optional<Bitmap> composedHere(const std::vector<ClientWindow>& backToFront, const Rect& native);
  // Over black, under the windows the desktop picture when asked for; nullopt when the server cannot
  // compose, and for a window alone (no desktop) whose picture cannot be named.
  std::optional<Bitmap> composedByServer(const std::vector<ClientWindow>& backToFront, const Rect& native,
                                         bool withDesktop);
  Composition composedFromKept(const std::vector<ClientWindow>& backToFront, const Rect& native, uint64_t version);

  std::shared_ptr<WindowCatalog> catalog_;
  std::shared_ptr<ImageGrabber> grabber_;
  std::unique_ptr<OpaqueScreenGrabber> compositor_;
  RootBackgroundX11 rootBackground_;
  WindowRedirection redirection_;
  std::mutex desktopMutex_;
  std::optional<std::optional<DesktopPicture>> lastWallpaper_;
  uint64_t lastWallpaperNotices_ = 0;  // the connection's window notices before lastWallpaper_ was read
  std::mutex keptMutex_;
  std::unique_ptr<KeptComposition> kept_;      // nullptr where the server cannot compose or tell what changed
  std::optional<DesktopPicture> keptDesktop_;  // beneath the windows of kept_
};

}  // namespace vumo::capture::x11
