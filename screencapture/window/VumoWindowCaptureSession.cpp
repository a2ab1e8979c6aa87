#include "screencapture/window/VumoWindowCaptureSession.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "capture/dispatch/serial_queue.h"
#include "capture/dispatch/setting_batch.h"
#include "capture/image/image_ops.h"
#include "capture/platform.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowCaptureSessionDelegate.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/window_frame_steps.h"
#include "screencapture/window/window_snapshot.h"
#include "vumo_screencapture_types.h"

using vumo::kLogNotice;
using vumo::capture::SerialQueue;
namespace log_module = vumo::log_module;

namespace {

// Below this rate (the requested rate plus one) the ticks run at kDefaultFps.
constexpr int32_t kLowestFps = 4;
constexpr int32_t kDefaultFps = 16;

// Edges of areas far off every screen still fit the host's rectangle.
int32_t clampedEdge(double value) {
  return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// The settings whose changes wait on the capture queue.
enum WindowPathSetting : int {
  kSettingRunning,  // a start or stop: the latest one decides
  kSettingCursor,
  kSettingTargetWindow,
  kSettingMode,
  kSettingResolutionMode,
  kSettingResolution,
  kSettingCrop,
};

bool hasArea(const vumo::capture::Rect& r) { return r.width() > 0 && r.height() > 0; }

double secondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// What one tick works with, copied under the lock so that setters and list changes never race a tick.
struct VumoWindowCaptureSession::TickSettings {
  std::vector<uint32_t> targets;
  std::vector<uint32_t> excluded;
  bool cursorVisible;
  int32_t mode;
  int32_t resolutionMode;
  Size resolution;
  Rect crop;
};

std::shared_ptr<VumoWindowCaptureSession> VumoWindowCaptureSession::initWithSettings(
    std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform) {
  return std::shared_ptr<VumoWindowCaptureSession>(
      new VumoWindowCaptureSession(std::move(settings), std::move(platform)));
}

VumoWindowCaptureSession::VumoWindowCaptureSession(std::shared_ptr<VumoCaptureSettings> settings,
                                                   std::shared_ptr<vumo::capture::Platform> platform)
    : m_settings(settings),
      windowManager_(std::make_shared<VumoWindowManager>(std::move(settings), platform)),
      captureQueue_(SerialQueue::create("im.vumo.window.capture")),
      imageQueue_(SerialQueue::create("im.vumo.window.image")),
      settingChanges_(std::make_unique<vumo::capture::SettingBatch>(captureQueue_)),
      windowCursor_(std::move(platform)) {}

VumoWindowCaptureSession::~VumoWindowCaptureSession() = default;

template <typename Change>
void VumoWindowCaptureSession::onCaptureQueueSetting(int setting, Change change) {
  settingChanges_->change(setting, [weak = weak_from_this(), change = std::move(change)] {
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
  const uint32_t generation = ++captureCount_;
  onCaptureQueueSetting(kSettingRunning, [generation](VumoWindowCaptureSession& self) {
    self.lastImage_.reset();
    self.refusedWithoutPicture_.clear();
    self.lastComposed_ = {};
    if (!self.pointerWatch_) self.pointerWatch_ = self.windowManager_->platform().cursor().watchPointer();
    self.onTimer(generation);
  });
}

void VumoWindowCaptureSession::stopCapture() {
  ++captureCount_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    captureRect_ = Rect();
  }
  onCaptureQueueSetting(kSettingRunning, [](VumoWindowCaptureSession& self) {
    self.lastImage_.reset();
    self.lastComposed_ = {};
    self.pointerWatch_.reset();
  });
  LogPrint(kLogNotice, log_module::kWindowCaptureSession, __LINE__, "CaptureSession stopCapture");
}

// --- ticks ------------------------------------------------------------------------------------------------

void VumoWindowCaptureSession::onTimer(uint32_t generation) {
  // A stop or a restart since this tick was planned ends its chain.
  if (generation != captureCount_.load()) return;
  const double t0 = secondsSince1970();
  if (fps_.load() <= kLowestFps) setFps(kDefaultFps);

  TickSettings settings;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    settings = TickSettings{targetWindows_, excludeWindows_, bVisible_,   mode_,
                            resolutionMode_, resolutionSize_, cropRect_};
  }
  // The frames are made from the reading of the window system that the checks took: the windows' places
  // are not asked for again, only their pixels.
  const auto reading = windowManager_->platform().beginQueryBatch();
  // Every target's status check under one hold of the tracking lock (they share one reading of the
  // window system), each on a copy of its entry so that tracking never changes it mid-frame.
  std::vector<VumoWindow> items;
  bool screenGone = false;
  {
    const auto lock = windowManager_->lockTracking();
    for (uint32_t id : settings.targets) {
      const auto entry = windowManager_->getItemWithTargetWindow(id);
      if (!entry) continue;
      const bool normal = windowManager_->checkTargetWindowStatusIsNormal(id, true);
      screenGone = !normal && entry->isScreen();
      if (screenGone) break;
      items.push_back(*entry);
    }
  }
  // Stopped outside the tracking lock: the list setters take the session's lock before it.
  if (screenGone) {
    stopCapture();
    return;
  }
  for (VumoWindow& item : items) produceFrame(item, settings, generation);

  const double delay = std::max(0.0, 1.0 / fps_.load() - (secondsSince1970() - t0));
  scheduleTick(generation, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay)));
}

void VumoWindowCaptureSession::scheduleTick(uint32_t generation, std::chrono::nanoseconds delay) {
  tickGeneration_ = generation;
  tickDue_ = std::chrono::steady_clock::now() + delay;
  if (!tickArmed_) armTick(delay);
}

void VumoWindowCaptureSession::armTick(std::chrono::nanoseconds delay) {
  tickArmed_ = true;
  captureQueue_->asyncAfter(delay, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->onArmedTick();
  });
}

void VumoWindowCaptureSession::onArmedTick() {
  tickArmed_ = false;
  const auto now = std::chrono::steady_clock::now();
  if (now < tickDue_) {
    armTick(tickDue_ - now);
    return;
  }
  onTimer(tickGeneration_);
}

void VumoWindowCaptureSession::produceFrame(VumoWindow& item, const TickSettings& settings, uint32_t generation) {
  if (item.isDestroyed()) {
    if (const auto d = delegate()) d->captureSessionRuntimeErrorOccur();
    lastImage_.reset();
    return;
  }
  if (item.isTitleAndStateOnly()) {
    refuseWithoutPicture(item);
    return;
  }
  const bool still = item.isWindowMinimized() || item.isWindowMoving();
  Image::Ptr image;
  bool drawnHere = false;
  if (!still && settings.cursorVisible && !hasArea(settings.crop)) {
    // A whole frame: the cursor is drawn on memory of its own that the window system filled.
    image = frameWithCursor(item, settings);
    if (!image) return;
    drawnHere = true;
  } else if (!still && settings.cursorVisible && item.isScreen() && settings.excluded.empty()) {
    // A rectangle of a screen: only the rectangle is read.
    const auto part = vumo::capture::intersection(
        settings.crop, Rect(0, 0, item.windowBounds().width(), item.windowBounds().height()));
    if (part) {
      image = screenPartWithCursor(item, *part);
      if (!image) return;
      drawnHere = true;
    }
  } else {
    image = (still && lastImage_) ? lastImage_
                                  : vumo::window::snapshotImage(*windowManager_, item, settings.mode, settings.excluded);
    if (!image) return;
    if (!still) {
      // Cropped first, so that the cursor redraws only what is kept; it lands where it would on the whole.
      const Image::Ptr whole = std::move(image);
      const auto area = vumo::window::cropArea(*whole, settings.crop, item.windowBounds().width());
      image = area ? vumo::capture::cropImage(whole, *area) : nullptr;
      if (image && settings.cursorVisible) {
        image = windowCursor_.appendMouseCursor(
            *image, *area, Size{double(whole->width()), double(whole->height())}, item);
        drawnHere = image != nullptr;
      }
    }
  }
  const Image::Ptr unscaled = image;
  image = vumo::window::scaleFrame(image, settings.resolution, settings.resolutionMode);
  drawnHere = drawnHere || image != unscaled;
  reportCapturedArea(vumo::window::capturedArea(item.windowBounds(), settings.crop), generation);
  // Images are immutable, so keeping a reference is as good as a copy.
  lastImage_ = image;
  if (image) handOff(std::move(image), item.windowID(), drawnHere);
}

void VumoWindowCaptureSession::refuseWithoutPicture(const VumoWindow& item) {
  const uint32_t id = item.windowID();
  if (std::find(refusedWithoutPicture_.begin(), refusedWithoutPicture_.end(), id) != refusedWithoutPicture_.end()) {
    return;
  }
  refusedWithoutPicture_.push_back(id);
  LogPrint(vumo::kLogWarning, log_module::kWindowCaptureSession, __LINE__,
           "window %u cannot be captured: no window pictures on this compositor", id);
  if (const auto d = delegate()) d->captureSessionRuntimeErrorOccur();
}

VumoWindowCaptureSession::Image::Ptr VumoWindowCaptureSession::screenPartWithCursor(VumoWindow& item,
                                                                                   const Rect& part) {
  const Rect& screen = item.windowBounds();
  auto frame = windowManager_->platform().windowImages().screenAreaBitmap(
      Rect(screen.x() + part.x(), screen.y() + part.y(), part.width(), part.height()));
  if (!frame) return nullptr;
  const double scale = frame->width() / part.width();
  windowCursor_.drawMouseCursor(
      *frame, Rect(part.x() * scale, part.y() * scale, frame->width(), frame->height()),
      Size{screen.width() * scale, screen.height() * scale}, item);
  return std::move(*frame).intoImage();
}

VumoWindowCaptureSession::Image::Ptr VumoWindowCaptureSession::frameWithCursor(VumoWindow& item,
                                                                              const TickSettings& settings) {
  if (const auto composition = vumo::window::compositionOf(*windowManager_, item, settings.mode, settings.excluded)) {
    return compositionWithCursor(item, *composition);
  }
  auto frame = vumo::window::snapshotBitmap(*windowManager_, item, settings.mode, settings.excluded);
  if (!frame) return nullptr;
  const Size size{double(frame->width()), double(frame->height())};
  windowCursor_.drawMouseCursor(*frame, Rect(0, 0, size.width, size.height), size, item);
  return std::move(*frame).intoImage();
}

VumoWindowCaptureSession::Image::Ptr VumoWindowCaptureSession::compositionWithCursor(
    VumoWindow& item, const vumo::window::Composition& composition) {
  windowCursor_.cursorImage();
  const VumoWindowCursor::Reading cursor = windowCursor_.lastReading();
  const bool sameCursor =
      lastComposed_.frame && cursor == lastComposed_.cursor && item.windowBounds() == lastComposed_.bounds;
  // Asked for a new picture only when the cursor moved: the cursor is drawn on memory of its own.
  auto composed = windowManager_->platform().windowImages().composedBitmapSince(
      composition.windowsFrontToBack, composition.area, sameCursor ? lastComposed_.version : 0);
  if (!composed.bitmap) {
    // Handed out already, this frame never changes: it can go out again.
    if (sameCursor && composed.version != 0 && composed.version == lastComposed_.version) return lastComposed_.frame;
    lastComposed_ = {};
    return nullptr;
  }
  const Size size{double(composed.bitmap->width()), double(composed.bitmap->height())};
  windowCursor_.drawReadCursor(*composed.bitmap, Rect(0, 0, size.width, size.height), size, item);
  lastComposed_ = {std::move(*composed.bitmap).intoImage(), composed.version, cursor, item.windowBounds()};
  return lastComposed_.frame;
}

void VumoWindowCaptureSession::reportCapturedArea(const Rect& area, uint32_t generation) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (area == captureRect_) return;
    captureRect_ = area;
  }
  const vumo_screencapture_rect rect{clampedEdge(area.x()), clampedEdge(area.y()), clampedEdge(area.maxX()),
                                     clampedEdge(area.maxY())};
  vumo::capture::mainQueue()->async([weak = weak_from_this(), rect, generation] {
    const auto self = weak.lock();
    // Nothing for a capture stopped meanwhile, nor once the capture session let its delegate go.
    if (!self || self->captureCount_.load() != generation) return;
    if (const auto d = self->delegate()) d->onCapturedAreaChange(rect);
  });
}

void VumoWindowCaptureSession::handOff(Image::Ptr image, uint32_t windowId, bool drawnHere) {
  imageQueue_->async([weak = weak_from_this(), image = std::move(image), windowId, drawnHere] {
    const auto self = weak.lock();
    if (!self) return;
    const auto buffer = vumo::window::frameBuffer(image, drawnHere);
    const uint64_t recordTime = self->uOffset_.load() + static_cast<uint64_t>(secondsSince1970() * 1000);
    const auto d = self->delegate();
    if (d && buffer) d->onCapturedWindowImage(*buffer, windowId, recordTime);
  });
}

void VumoWindowCaptureSession::setFps(int32_t fps) { fps_.store(fps + 1); }

void VumoWindowCaptureSession::setTimeStampOffset(uint64_t offset) { uOffset_.store(offset); }

void VumoWindowCaptureSession::setCursorVisible(bool visible) {
  onCaptureQueueSetting(kSettingCursor, [visible](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.bVisible_ = visible;
  });
}

bool VumoWindowCaptureSession::setTargetWindow(uint32_t windowId) {
  onCaptureQueueSetting(kSettingTargetWindow, [windowId](VumoWindowCaptureSession& self) {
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
  onCaptureQueueSetting(kSettingMode, [mode](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.mode_ = mode;
  });
}

void VumoWindowCaptureSession::setTargetWindowResolutionMode(int32_t mode) {
  onCaptureQueueSetting(kSettingResolutionMode, [mode](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.resolutionMode_ = mode;
  });
}

void VumoWindowCaptureSession::setResolutionWidth(int32_t width, int32_t height) {
  onCaptureQueueSetting(kSettingResolution, [width, height](VumoWindowCaptureSession& self) {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.resolutionSize_ = Size{static_cast<double>(width), static_cast<double>(height)};
  });
}

void VumoWindowCaptureSession::setTargetWindowRectLeft(int32_t left, int32_t top, int32_t width, int32_t height) {
  onCaptureQueueSetting(kSettingCrop, [left, top, width, height](VumoWindowCaptureSession& self) {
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
