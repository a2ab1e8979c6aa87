#pragma once

#include <map>
#include <memory>
#include <string>

#include "capture/image/image.h"
#include "screencapture/window/thumbnail_sizes.h"
#include "vumo_screencapture_types.h"

namespace vumo::capture {
class Platform;
}

class VumoWindow;

namespace vumo::window {

// Makes the pictures and icons of the host's window picker: snapshot or icon, scaled into its bound,
// copied into a bitmap record. A value: queued work takes a copy, with the bounds of the moment. One maker
// serves one listing on one thread: it keeps the icons it found, so that the windows of one application
// look their icon up once.
class ThumbnailMaker {
 public:
  ThumbnailMaker(std::shared_ptr<capture::Platform> platform, ThumbnailBounds bounds);

  // The window's or screen's picture; an iconified window without a snapshot shows its application's icon.
  // nullptr without either, or for an empty target size.
  vumo_windowthumbnail_bitmap* imageForAppname(const std::string& name, const VumoWindow* item) const;
  // The application's icon; nullptr when it has none.
  vumo_windowthumbnail_bitmap* iconForAppname(const std::string& name) const;

  // A running application of that exact name gives its icon, else the installed application's file.
  static capture::Image::Ptr appIconForAppName(capture::Platform& platform, const std::string& name,
                                               const capture::Size& bound);
  // The image drawn into size (each side truncated to whole pixels) with the high-quality filter;
  // nullptr without an image or for a side under one pixel.
  static capture::Image::Ptr imageByScalingProportionallyToSize(const capture::Size& size,
                                                                const capture::Image::Ptr& sourceImage);

 private:
  bool isIconified(uint32_t windowId) const;

  // The icon scaled into the icon bound; nullptr when there is none.
  capture::Image::Ptr scaledIcon(const std::string& name) const;

  std::shared_ptr<capture::Platform> platform_;
  ThumbnailBounds bounds_;
  mutable std::map<std::string, capture::Image::Ptr> scaledIcons_;
};

}  // namespace vumo::window
