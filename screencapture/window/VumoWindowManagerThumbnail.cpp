// The window manager's thumbnail operations: pictures and icons for the host's window picker.
#include "capture/platform.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/thumbnail_push.h"

using vumo::window::ThumbnailBounds;
using vumo::window::ThumbnailMaker;

void VumoWindowManager::setThumbnailSize(const vumo::capture::Size& imageSize, const vumo::capture::Size& iconSize) {
  std::lock_guard<std::mutex> lock(thumbnailMutex_);
  thumbnailBounds_ = ThumbnailBounds{imageSize, iconSize};
}

ThumbnailBounds VumoWindowManager::thumbnailBounds() const {
  std::lock_guard<std::mutex> lock(thumbnailMutex_);
  return thumbnailBounds_;
}

ThumbnailMaker VumoWindowManager::thumbnailMaker() const { return ThumbnailMaker(platform_, thumbnailBounds()); }

vumo_windowthumbnail_bitmap* VumoWindowManager::imageForAppname(const std::string& name, const VumoWindow* item) {
  return thumbnailMaker().imageForAppname(name, item);
}

vumo_windowthumbnail_bitmap* VumoWindowManager::iconForAppname(const std::string& name) {
  return thumbnailMaker().iconForAppname(name);
}

void VumoWindowManager::notifyWindowPicture(const VumoWindow& item, bool notify) {
  if (!notify || !m_settings) return;
  vumo::window::pushWindowPicture(thumbnailMaker(), m_settings, item);
}

bool VumoWindowManager::registTargetWindow(uint32_t windowId) {
  std::shared_ptr<const VumoWindow> window = getOnScreenWindowInfoWithWindowId(windowId);
  if (!window) return false;
  // The queued push holds only copies: it may still run while the manager goes away.
  imageQueue_->async([maker = thumbnailMaker(), settings = m_settings, window] {
    if (settings) vumo::window::pushWindowPicture(maker, settings, *window);
  });
  return true;
}

bool VumoWindowManager::unRegistTargetWindowId(uint32_t) { return true; }
