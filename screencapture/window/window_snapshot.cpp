#include "screencapture/window/window_snapshot.h"

#include <unordered_set>

#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"

using vumo::capture::Bitmap;
using vumo::capture::Image;

namespace vumo::window {
namespace {

// The on-screen windows a composition of the item keeps, front to back.
std::vector<uint32_t> composedIds(VumoWindowManager& manager, VumoWindow& item, bool processOnly,
                                  const std::vector<uint32_t>& excludeWindows) {
  const std::vector<uint32_t> process =
      processOnly ? manager.getAllWindowWithWindowID(item.windowID()) : std::vector<uint32_t>();
  std::vector<uint32_t> onScreen;
  for (const auto& info : manager.platform().windowList().windowList(capture::window_list_option::kOnScreenOnly)) {
    onScreen.push_back(info.number);
  }
  return composedWindowIds(std::move(onScreen), excludeWindows, process);
}

}  // namespace

std::vector<uint32_t> composedWindowIds(std::vector<uint32_t> ids, const std::vector<uint32_t>& excludeWindows,
                                        const std::vector<uint32_t>& processWindows) {
  // Sets, because a host may exclude thousands of windows.
  const std::unordered_set<uint32_t> excluded(excludeWindows.begin(), excludeWindows.end());
  const std::unordered_set<uint32_t> process(processWindows.begin(), processWindows.end());
  std::vector<uint32_t> kept;
  for (uint32_t id : ids) {
    if (excluded.count(id)) continue;
    if (!process.empty() && !process.count(id)) continue;
    kept.push_back(id);
  }
  return kept;
}

std::optional<Composition> compositionOf(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                         const std::vector<uint32_t>& excludeWindows) {
  const bool processOnly = !item.isScreen() && mode == kModeProcessWindows;
  if (!processOnly && !(item.isScreen() && !excludeWindows.empty())) return std::nullopt;
  return Composition{composedIds(manager, item, processOnly, excludeWindows), item.deskBounds(manager.platform())};
}

namespace {

// The readers of one kind of picture (images to share, bitmaps to draw on).
template <typename Picture>
struct SnapshotReaders {
  Picture (capture::WindowImageService::*composed)(const std::vector<uint32_t>&, const capture::Rect&);
  Picture (capture::DisplayService::*display)(uint32_t);
  Picture (capture::WindowImageService::*screenArea)(const capture::Rect&);
  Picture (capture::WindowImageService::*window)(uint32_t);
};

template <typename Picture>
Picture snapshotWith(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                     const std::vector<uint32_t>& excludeWindows, const SnapshotReaders<Picture>& read) {
  auto& platform = manager.platform();
  auto& images = platform.windowImages();
  if (const auto composition = compositionOf(manager, item, mode, excludeWindows)) {
    return (images.*read.composed)(composition->windowsFrontToBack, composition->area);
  }
  if (item.isScreen()) return (platform.displays().*read.display)(item.windowID());
  if (mode == kModeScreenArea) return (images.*read.screenArea)(item.windowBounds());
  return (images.*read.window)(item.windowID());
}

}  // namespace

Image::Ptr snapshotImage(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                         const std::vector<uint32_t>& excludeWindows) {
  using capture::WindowImageService;
  return snapshotWith<Image::Ptr>(manager, item, mode, excludeWindows,
                                  {&WindowImageService::composedImage, &capture::DisplayService::displayImage,
                                   &WindowImageService::screenAreaImage, &WindowImageService::windowImage});
}

std::optional<Bitmap> snapshotBitmap(VumoWindowManager& manager, VumoWindow& item, int32_t mode,
                                     const std::vector<uint32_t>& excludeWindows) {
  using capture::WindowImageService;
  return snapshotWith<std::optional<Bitmap>>(
      manager, item, mode, excludeWindows,
      {&WindowImageService::composedBitmap, &capture::DisplayService::displayBitmap,
       &WindowImageService::screenAreaBitmap, &WindowImageService::windowBitmap});
}

}  // namespace vumo::window
