#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/dispatch/serial_queue.h"
#include "screencapture/window/thumbnail_sizes.h"
#include "vumo_screencapture_types.h"

namespace vumo::capture {
class Platform;
}

class VumoCaptureSettings;
class VumoWindow;

// Knows which windows and screens exist and keeps the registry of capture targets. Every call may come
// from any thread: the registry and the exclusion list have a lock of their own, and the window-system
// queries run outside it.
class VumoWindowManager {
 public:
  explicit VumoWindowManager(std::shared_ptr<VumoCaptureSettings> settings);

  const std::shared_ptr<VumoCaptureSettings>& settings() const { return m_settings; }

  // Every screen ("desk 1", ...), then every capturable application window, front to back.
  std::vector<std::shared_ptr<VumoWindow>> allWindow();
  // A fresh lookup, screens first; nullptr when nothing has the id.
  std::shared_ptr<VumoWindow> getOnScreenWindowInfoWithWindowId(uint32_t windowId);

  // The registry entry; without one, a fresh lookup that becomes the entry.
  std::shared_ptr<VumoWindow> getItemWithTargetWindow(uint32_t windowId);
  // Registers a fresh lookup, replacing an older entry, so that its tracking starts from now.
  void setTargetWindow(uint32_t windowId);
  void removeTargerWindow(uint32_t windowId);

  // The window's bounds as edges; all zero when nothing has the id.
  vumo_screencapture_rect getRectWithTargetWindow(uint32_t windowId);
  // The listed windows of the process that owns the target.
  std::vector<uint32_t> getAllWindowWithWindowID(uint32_t windowId);

  // The capture session's exclusion list, handed over on every change.
  std::vector<uint32_t> excludeWindows() const;
  void setExcludeWindows(std::vector<uint32_t> windows);

  // Thumbnails of the host's window picker (VumoWindowManagerThumbnail.cpp). Records and bitmaps are the
  // host's, freed through the thumbnail interface.
  void setThumbnailSize(const vumo::capture::Size& imageSize, const vumo::capture::Size& iconSize);
  vumo::window::ThumbnailBounds thumbnailBounds() const;
  vumo_windowthumbnail_bitmap* imageForAppname(const std::string& name, const VumoWindow* item);
  vumo_windowthumbnail_bitmap* iconForAppname(const std::string& name);
  // With a kind 5 function and notify, a record with the item's picture goes to it on the main queue.
  void notifyWindowPicture(const VumoWindow& item, bool notify);
  void setThumbnailImage(const VumoWindow& item, bool notify) { notifyWindowPicture(item, notify); }
  // False when nothing has the id; else the push is queued on imageQueue and true.
  bool registTargetWindow(uint32_t windowId);
  bool unRegistTargetWindowId(uint32_t windowId);
  const std::shared_ptr<vumo::capture::SerialQueue>& imageQueue() const { return imageQueue_; }

 private:
  std::shared_ptr<VumoWindow> registryEntry(uint32_t windowId) const;

  const std::shared_ptr<vumo::capture::Platform> platform_;
  const std::shared_ptr<VumoCaptureSettings> m_settings;

  mutable std::mutex mutex_;
  std::vector<uint32_t> excludeWindows_;
  std::map<uint32_t, std::shared_ptr<VumoWindow>> targetWindowsDictionary_;

  mutable std::mutex thumbnailMutex_;
  vumo::window::ThumbnailBounds thumbnailBounds_;
  // Last: its pending pushes finish while everything else is still there.
  const std::shared_ptr<vumo::capture::SerialQueue> imageQueue_ =
      vumo::capture::SerialQueue::create("com.vumo.window.manager");
};
