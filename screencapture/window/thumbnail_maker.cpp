#include "screencapture/window/thumbnail_maker.h"

#include "capture/image/image_ops.h"
#include "capture/platform.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/thumbnail_records.h"

namespace vumo::window {
namespace {

#define MANAGER_LOG(...) LogPrint(kLogNotice, log_module::kWindowManager, __LINE__, __VA_ARGS__)

// An icon bound fixes one side only: a needle-thin icon could ask for any length on the other.
constexpr double kMaxScaledSide = 4 * kMaxThumbnailSide;
constexpr char kImageForAppname[] = "-[VumoWindowManager imageForAppname:item:]";

capture::Size sizeOf(const capture::Image& image) {
  return {static_cast<double>(image.width()), static_cast<double>(image.height())};
}

vumo_windowthumbnail_bitmap* scaledBitmap(const capture::Image::Ptr& source, const capture::Size& target) {
  const auto scaled = ThumbnailMaker::imageByScalingProportionallyToSize(target, source);
  return scaled ? newThumbnailBitmap(*scaled) : nullptr;
}

}  // namespace

ThumbnailMaker::ThumbnailMaker(std::shared_ptr<capture::Platform> platform, ThumbnailBounds bounds)
    : platform_(std::move(platform)), bounds_(bounds) {}

vumo_windowthumbnail_bitmap* ThumbnailMaker::imageForAppname(const std::string&, const VumoWindow* item) const {
  if (!item) return nullptr;
  const capture::Image::Ptr snapshot = item->isScreen() ? platform_->displays().displayImage(item->windowID())
                                                        : platform_->windowImages().windowImage(item->windowID());
  if (snapshot) return scaledBitmap(snapshot, pictureTargetSize(bounds_.image, sizeOf(*snapshot)));
  MANAGER_LOG(item->isScreen() ? "%s screen image is nil windowtitle %s" : "%s window image is nil windowtitle %s",
              kImageForAppname, item->windowName().c_str());
  if (item->isScreen() || !isIconified(item->windowID())) return nullptr;
  // An iconified window has no picture to read; its application's icon stands for it in the picker.
  const auto icon = appIconForAppName(*platform_, item->appName(), bounds_.image);
  return icon ? scaledBitmap(icon, pictureTargetSize(bounds_.image, sizeOf(*icon))) : nullptr;
}

bool ThumbnailMaker::isIconified(uint32_t windowId) const {
  for (const capture::WindowInfo& info :
       platform_->windowList().windowList(capture::window_list_option::kIncludingWindow, windowId)) {
    if (info.number == windowId) return info.minimized;
  }
  return false;
}

vumo_windowthumbnail_bitmap* ThumbnailMaker::iconForAppname(const std::string& name) const {
  const auto icon = scaledIcon(name);
  return icon ? newThumbnailBitmap(*icon) : nullptr;
}

capture::Image::Ptr ThumbnailMaker::scaledIcon(const std::string& name) const {
  if (const auto known = scaledIcons_.find(name); known != scaledIcons_.end()) return known->second;
  const auto icon = appIconForAppName(*platform_, name, bounds_.icon);
  if (!icon) return nullptr;  // not kept: every lookup that finds nothing logs its line
  auto scaled = imageByScalingProportionallyToSize(iconTargetSize(bounds_.icon, sizeOf(*icon)), icon);
  scaledIcons_.emplace(name, scaled);
  return scaled;
}

capture::Image::Ptr ThumbnailMaker::appIconForAppName(capture::Platform& platform, const std::string& name,
                                                      const capture::Size& bound) {
  capture::WorkspaceService& workspace = platform.workspace();
  for (const capture::RunningApplication& app : workspace.runningApplications()) {
    if (app.localizedName != name) continue;
    if (auto icon = workspace.applicationIconNear(app.pid, bound)) return icon;
    break;
  }
  const auto path = workspace.fullPathForApplication(name);
  if (!path || name.empty()) {
    MANAGER_LOG("Could not find an app with the name \xe2\x80\x9c%s\xe2\x80\x9d.", name.c_str());
    return nullptr;
  }
  auto icon = workspace.iconForFile(*path);
  if (!icon) MANAGER_LOG("Error: Could not find an app with the name \xe2\x80\x9c%s\xe2\x80\x9d.", name.c_str());
  return icon;
}

capture::Image::Ptr ThumbnailMaker::imageByScalingProportionallyToSize(const capture::Size& size,
                                                                       const capture::Image::Ptr& sourceImage) {
  if (!sourceImage || sourceImage->width() <= 0 || sourceImage->height() <= 0) return nullptr;
  // Truncated to whole pixels; NaN, negative and oversized sides give no bitmap.
  if (!(size.width >= 1 && size.height >= 1 && size.width <= kMaxScaledSide && size.height <= kMaxScaledSide)) {
    return nullptr;
  }
  return capture::scaleImage(*sourceImage, static_cast<int>(size.width), static_cast<int>(size.height),
                             capture::ScaleMode::Stretch, capture::ScaleFilter::HighQuality);
}

}  // namespace vumo::window
