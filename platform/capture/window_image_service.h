#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/geometry.h"
#include "capture/image/bitmap.h"
#include "capture/image/image.h"

namespace vumo::capture {

// Pictures taken straight from the window system, in pixels. Every call returns nullptr when there is
// nothing to show or the picture cannot be read.
class WindowImageService {
 public:
  virtual ~WindowImageService() = default;

  // The window's own contents over its whole bounds, also where other windows cover it; nothing for a
  // window that is not shown (minimised, hidden, on another desktop).
  virtual Image::Ptr windowImage(uint32_t windowId) = 0;
  // What the screens show inside the area (global display coordinates); parts off every display stay
  // transparent.
  virtual Image::Ptr screenAreaImage(const Rect& area) = 0;
  // Only the listed windows (front to back), painted back to front over the desktop background, inside the
  // area (global display coordinates).
  virtual Image::Ptr composedImage(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) = 0;

  // The same pictures over opaque black, in tight rows of memory that belongs to the caller alone: frames
  // are drawn on them and handed out without a copy. These defaults copy; backends that can have the
  // server write such memory do so.
  virtual std::optional<Bitmap> windowBitmap(uint32_t windowId) { return overBlack(windowImage(windowId)); }
  virtual std::optional<Bitmap> screenAreaBitmap(const Rect& area) { return overBlack(screenAreaImage(area)); }
  virtual std::optional<Bitmap> composedBitmap(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area) {
    return overBlack(composedImage(windowsFrontToBack, area));
  }
  // A composition the caller may hold already: `version` names the caller's last one (0: none). When
  // nothing in it changed since, no bitmap comes back and the same version; else a new bitmap and its
  // version (0 when later ones may not be told apart from it). No bitmap and 0: there is no picture.
  struct Composition {
    std::optional<Bitmap> bitmap;
    uint64_t version = 0;
  };
  virtual Composition composedBitmapSince(const std::vector<uint32_t>& windowsFrontToBack, const Rect& area,
                                          uint64_t version) {
    (void)version;
    return {composedBitmap(windowsFrontToBack, area), 0};
  }

 protected:
  static std::optional<Bitmap> overBlack(const Image::Ptr& picture) {
    if (!picture) return std::nullopt;
    return Bitmap::overBlack(*picture, picture->width() * 4);
  }
};

}  // namespace vumo::capture
