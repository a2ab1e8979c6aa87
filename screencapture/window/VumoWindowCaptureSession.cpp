#include "screencapture/window/VumoWindowCaptureSession.h"

#include <algorithm>

#include "capture/dispatch/serial_queue.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindowCaptureSessionDelegate.h"
#include "screencapture/window/VumoWindowManager.h"

using vumo::kLogNotice;
using vumo::capture::SerialQueue;
namespace log_module = vumo::log_module;

std::shared_ptr<VumoWindowCaptureSession> VumoWindowCaptureSession::initWithSettings(
    std::shared_ptr<VumoCaptureSettings> settings) {
  return std::shared_ptr<VumoWindowCaptureSession>(new VumoWindowCaptureSession(std::move(settings)));
}

VumoWindowCaptureSession::VumoWindowCaptureSession(std::shared_ptr<VumoCaptureSettings> settings)
    : m_settings(settings),
      windowManager_(std::make_shared<VumoWindowManager>(std::move(settings))),
      captureQueue_(SerialQueue::create("im.vumo.window.capture")) {}

VumoWindowCaptureSession::~VumoWindowCaptureSession() = default;

template <typename Change>
void VumoWindowCaptureSession::onCaptureQueue(Change change) {
  captureQueue_->async([weak = weak_from_this(), change = std::move(change)] {
    if (const auto self = weak.lock()) change(*self);
  });
}

void VumoWindowCaptureSession::setDelegate(std::weak_ptr<VumoWindowCaptureSessionDelegate> delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<VumoWindowCaptureSessionDelegate> VumoWindowCaptureSession::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_.lock();
}

bool VumoWindowCaptureSession::isRunning() const { return captureCount_.load() % 2 == 1; }

void VumoWindowCaptureSession::startCapture() {
  LogPrint(kLogNotice, log_module::kWindowCaptureSession, __LINE__, "CaptureSession startCapture");
  ++captureCount_;
}

void VumoWindowCaptureSession::stopCapture() {
  ++captureCount_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    captureRect_ = Rect();
  }
  LogPrint(kLogNotice, log_module::kWindowCaptureSession, __LINE__, "CaptureSession stopCapture");
}

void VumoWindowCaptureSession::setFps(int32_t fps) { fps_.store(fps + 1); }

void VumoWindowCaptureSession::setTimeStampOffset(uint64_t offset) { uOffset_.store(offset); }

void VumoWindowCaptureSession::setCursorVisible(bool visible) {
  onCaptureQueue([visible](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.bVisible_ = visible;
  });
}

bool VumoWindowCaptureSession::setTargetWindow(uint32_t windowId) {
  onCaptureQueue([windowId](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    // A new target reports its captured area afresh.
    self.cropRect_ = Rect();
    self.captureRect_ = Rect();
    for (uint32_t id : self.targetWindows_) self.windowManager_->removeTargerWindow(id);
    self.targetWindows_.clear();
    self.addTargetsLocked(&windowId, 1, true);
  });
  return true;
}

void VumoWindowCaptureSession::setTargetWindowMode(int32_t mode) {
  onCaptureQueue([mode](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.mode_ = mode;
  });
}

void VumoWindowCaptureSession::setTargetWindowResolutionMode(int32_t mode) {
  onCaptureQueue([mode](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.resolutionMode_ = mode;
  });
}

void VumoWindowCaptureSession::setResolutionWidth(int32_t width, int32_t height) {
  onCaptureQueue([width, height](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.resolutionSize_ = Size{static_cast<double>(width), static_cast<double>(height)};
  });
}

void VumoWindowCaptureSession::setTargetWindowRectLeft(int32_t left, int32_t top, int32_t width, int32_t height) {
  onCaptureQueue([left, top, width, height](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.cropRect_ = Rect(left, top, width, height);
  });
}

void VumoWindowCaptureSession::setExcludeWindows(const uint32_t *windows, int32_t count, bool add) {
  if (!windows || count <= 0) return;
  std::vector<uint32_t> excluded;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i < count; ++i) {
      if (add) {
        excludeWindows_.push_back(windows[i]);
      } else {
        excludeWindows_.erase(std::remove(excludeWindows_.begin(), excludeWindows_.end(), windows[i]),
                              excludeWindows_.end());
      }
    }
    excluded = excludeWindows_;
  }
  windowManager_->setExcludeWindows(std::move(excluded));
}

bool VumoWindowCaptureSession::setExtraWindows(const uint32_t *windows, int32_t count, bool add) {
  if (!windows || count <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  addTargetsLocked(windows, count, add);
  return true;
}

void VumoWindowCaptureSession::addTargetsLocked(const uint32_t *windows, int32_t count, bool add) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t id = windows[i];
    const auto it = std::find(targetWindows_.begin(), targetWindows_.end(), id);
    if (add && it == targetWindows_.end()) {
      targetWindows_.push_back(id);
      windowManager_->setTargetWindow(id);
    } else if (!add && it != targetWindows_.end()) {
      targetWindows_.erase(it);
      windowManager_->removeTargerWindow(id);
    }
  }
}

std::vector<uint32_t> VumoWindowCaptureSession::excludeWindows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return excludeWindows_;
}

std::vector<uint32_t> VumoWindowCaptureSession::targetWindows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targetWindows_;
}

bool VumoWindowCaptureSession::bVisible() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bVisible_;
}

int32_t VumoWindowCaptureSession::mode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mode_;
}

int32_t VumoWindowCaptureSession::resolutionMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resolutionMode_;
}

VumoWindowCaptureSession::Size VumoWindowCaptureSession::resolutionSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resolutionSize_;
}

VumoWindowCaptureSession::Rect VumoWindowCaptureSession::cropRect() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cropRect_;
}

VumoWindowCaptureSession::Rect VumoWindowCaptureSession::captureRect() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return captureRect_;
}
