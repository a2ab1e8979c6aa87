#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/dispatch/serial_queue.h"
#include "screencapture/window/thumbnail_maker.h"
#include "screencapture/window/thumbnail_sizes.h"
#include "vumo_screencapture_types.h"

namespace vumo::capture {
class Platform;
}

class VumoCaptureSettings;
class VumoWindow;

// Knows which windows and screens exist, keeps the registry of capture targets and tells the host what
// happens to them. Every call may come from any thread.
//
// Registry entries, the presentation windows and both grace periods are guarded by one recursive lock,
// the tracking lock, which every registry and status method below takes for its whole run. Code that
// reads or changes registry entries itself (a capture tick reading a target's bounds and flags) holds
// lockTracking() while it does, around its status checks too, so that no check changes an entry that
// the tick is reading, and so that all checks of one tick share one reading of the window system.
// Host callbacks run later on the main queue with values copied under the lock.
class VumoWindowManager {
 public:
  // Seconds of a monotonic clock.
  using Clock = std::function<double()>;

  // The tracking lock, held together with a batch of window-system queries for this thread: the checks
  // made while it is held share one reading of the window system.
  class TrackingLock {
   public:
    TrackingLock(std::recursive_mutex& mutex, std::shared_ptr<void> batch);

   private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::shared_ptr<void> batch_;  // ends before the lock is let go
  };

  VumoWindowManager(std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform);

  const std::shared_ptr<VumoCaptureSettings>& settings() const { return m_settings; }
  vumo::capture::Platform& platform() const { return *platform_; }
  TrackingLock lockTracking() const;
  // The time source of both grace periods; tests step it.
  void setClock(Clock clock);

  // Every screen ("desk 1", ...), then every capturable application window, front to back; a minimised
  // window is listed although no picture of it can be made now.
  std::vector<std::shared_ptr<VumoWindow>> allWindow();
  // A fresh lookup, screens first; nullptr when nothing has the id.
  std::shared_ptr<VumoWindow> getOnScreenWindowInfoWithWindowId(uint32_t windowId);

  // The registry entry; without one, a fresh lookup that becomes the entry.
  std::shared_ptr<VumoWindow> getItemWithTargetWindow(uint32_t windowId);
  // Registers a fresh lookup, replacing an older entry, so that its tracking starts from now.
  void setTargetWindow(uint32_t windowId);
  void removeTargerWindow(uint32_t windowId);

  // Whether the target can be captured now. Compares the entry with a fresh look at the window, keeps
  // what changed in the entry (whatever notify says) and reports the first change when notify is set;
  // moves, and a window found gone, are reported in any case. False for an unknown id.
  bool checkTargetWindowStatusIsNormal(uint32_t windowId, bool notify);
  // Whether a display with that id exists; when not, the capture error callback gets code 3.
  bool checkScreenIsValid(uint32_t displayId);
  bool checkWindowStatusIsNormal(const std::shared_ptr<VumoWindow>& item, bool notify);

  // For a presentation program's window: whether its process shows a full-screen window other than the
  // item; announced to the host on every check after the first second it is seen.
  bool checkProcessWindowStatus(const std::shared_ptr<VumoWindow>& item);
  // The front on-screen window of the item's process whose size equals a display's frame size.
  std::shared_ptr<VumoWindow> getProcessWindowInfoWithWindow(const VumoWindow& item);
  // Announced presentation windows that are gone (and are not the item) are reported destroyed and dropped.
  void clearProcessWindows(const VumoWindow& item);

  // cmd 1: make the window the main one and activate its application; cmd 2: hide its application.
  // False for any other command or when the request could not be made.
  bool showTargetWindow(uint32_t windowId, int32_t cmd);

  // Each logs at once and calls the host on the main queue with the item's values of this moment.
  void notifyWindowStatusChange(int32_t status, const VumoWindow& item);
  void notifyWindowMoveChangeItem(const VumoWindow& item);
  void notifyCaptureProcessWindowChange(const VumoWindow& window);

  // The window's bounds as edges; all zero when nothing has the id.
  vumo_screencapture_rect getRectWithTargetWindow(uint32_t windowId);
  // The listed windows of the process that owns the target.
  std::vector<uint32_t> getAllWindowWithWindowID(uint32_t windowId);

  // The capture session's exclusion list, handed over on every change.
  std::vector<uint32_t> excludeWindows() const;
  void setExcludeWindows(std::vector<uint32_t> windows);

  double lastErrorTime() const;
  double pptDelayTime() const;
  std::vector<std::shared_ptr<VumoWindow>> pptWindows() const;
  // Thumbnails of the host's window picker (VumoWindowManagerThumbnail.cpp). Records and bitmaps are the
  // host's, freed through the thumbnail interface.
  void setThumbnailSize(const vumo::capture::Size& imageSize, const vumo::capture::Size& iconSize);
  vumo::window::ThumbnailBounds thumbnailBounds() const;
  // A maker with the bounds of now, for one listing.
  vumo::window::ThumbnailMaker thumbnailMaker() const;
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
  // Expects the tracking lock to be held.
  void markDestroyed(VumoWindow& item);
  void removeProcessWindow(uint32_t windowId);
  // The capture error callback, on the main queue.
  void notifyCaptureError(int code);

  const std::shared_ptr<vumo::capture::Platform> platform_;
  const std::shared_ptr<VumoCaptureSettings> m_settings;

  mutable std::mutex excludeMutex_;
  std::vector<uint32_t> excludeWindows_;

  mutable std::recursive_mutex trackingMutex_;
  Clock clock_;
  std::map<uint32_t, std::shared_ptr<VumoWindow>> targetWindowsDictionary_;
  std::vector<std::shared_ptr<VumoWindow>> pptWindows_;
  double lastErrorTime_ = 0;
  double pptDelayTime_ = 0;

  mutable std::mutex thumbnailMutex_;
  vumo::window::ThumbnailBounds thumbnailBounds_;
  // Last: its pending pushes finish while everything else is still there.
  const std::shared_ptr<vumo::capture::SerialQueue> imageQueue_ =
      vumo::capture::SerialQueue::create("com.vumo.window.manager");
};
