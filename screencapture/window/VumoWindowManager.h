#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

 private:
  std::shared_ptr<VumoWindow> registryEntry(uint32_t windowId) const;

  const std::shared_ptr<vumo::capture::Platform> platform_;
  const std::shared_ptr<VumoCaptureSettings> m_settings;

  mutable std::mutex mutex_;
  std::vector<uint32_t> excludeWindows_;
  std::map<uint32_t, std::shared_ptr<VumoWindow>> targetWindowsDictionary_;
};
