#include "VumoCaptureSession.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "VumoCaptureSettings.h"
#include "capture/pixel_buffer/pixel_buffer.h"
#include "capture/platform.h"
#include "screencapture/boundary/c_boundary.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/session/VumoCaptureSessionPrivate.h"
#include "screencapture/session/session_window_delegate.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "vumo_screencapture_types.h"

using vumo::kLogNotice;
using vumo::capture::PixelBuffer;
using vumo::capture::PixelBufferRef;
using vumo::capture::Rect;
using vumo::capture::SerialQueue;

#define SESSION_LOG(...) LogPrint(kLogNotice, vumo::log_module::kCaptureSession, __LINE__, __VA_ARGS__)

namespace {

// For a host that makes its session without a platform.
std::shared_ptr<vumo::capture::Platform> platformInUse() { return vumo::capture::Platform::current(); }

uint32_t mainDisplayId(vumo::capture::Platform &platform) {
  const auto main = vumo::capture::mainDisplay(platform.displays().displays());
  return main ? main->id : 0;
}

// The settings whose setters post work: a host calling one again before its work ran replaces that work.
enum SessionSetting : int {
  kSettingFps,
  kSettingCursor,
  kSettingClicks,
  kSettingTargetWindow,
  kSettingWindowMode,
  kSettingWindowResolutionMode,
  kSettingWindowRect,
  kSettingTargetScreen,
  kSettingTargetRect,
};

// Presentation time in milliseconds, without overflowing for large values.
uint64_t milliseconds(int64_t value, int32_t timescale) {
  if (timescale <= 0) return 0;
  return static_cast<uint64_t>(value / timescale * 1000 + value % timescale * 1000 / timescale);
}

}  // namespace

std::shared_ptr<VumoCaptureSession> VumoCaptureSession::init() {
  SESSION_LOG("%s", "-[VumoCaptureSession init]");
  return std::shared_ptr<VumoCaptureSession>(new VumoCaptureSession(nullptr, platformInUse()));
}

std::shared_ptr<VumoCaptureSession> VumoCaptureSession::initWithSettings(std::shared_ptr<VumoCaptureSettings> settings) {
  return initWithSettings(std::move(settings), platformInUse());
}

std::shared_ptr<VumoCaptureSession> VumoCaptureSession::initWithSettings(
    std::shared_ptr<VumoCaptureSettings> settings, std::shared_ptr<vumo::capture::Platform> platform) {
  SESSION_LOG("%s", "-[VumoCaptureSession initWithSettings:]");
  auto session = std::shared_ptr<VumoCaptureSession>(new VumoCaptureSession(std::move(settings), std::move(platform)));
  session->d->format = VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA;
  return session;
}

VumoCaptureSession::VumoCaptureSession(std::shared_ptr<VumoCaptureSettings> settings,
                                       std::shared_ptr<vumo::capture::Platform> platform)
    : d(new Private(std::move(settings), std::move(platform))) {
  d->mainTaskQueue = SerialQueue::create("com.vumo.screencapture.main.queue");
  d->settingChanges = std::make_unique<vumo::capture::SettingBatch>(d->mainTaskQueue);
}

VumoCaptureSession::~VumoCaptureSession() = default;

// --- helpers ----------------------------------------------------------------------------------------------

namespace {

// Calls the kind's host function, if one is registered, with the arguments and its user data, unless the
// registry was closed.
template <typename Function, typename... Args>
void raise(const std::shared_ptr<VumoCaptureSettings> &settings, int kind, Args... args) {
  if (!settings) return;
  // A host written in C++ may throw from its callback: it stops here, not in the library's threads.
  vumo::boundary::guarded("host callback", [&] {
    settings->deliver<Function>(kind, [&](Function function, void *userData) { function(args..., userData); });
  });
}

}  // namespace

bool VumoCaptureSession::requireInit() const {
  if (d->isInited && !d->released) return true;
  SESSION_LOG("CaptureSession is not inited");
  return false;
}

namespace {

SerialQueue::Task whileAlive(std::weak_ptr<VumoCaptureSession> weak, std::function<void(VumoCaptureSession &)> work) {
  return [weak = std::move(weak), work = std::move(work)] {
    if (const auto self = weak.lock()) work(*self);
  };
}

}  // namespace

void VumoCaptureSession::post(std::function<void(VumoCaptureSession &)> work) {
  if (const auto queue = d->queue()) queue->async(whileAlive(weak_from_this(), std::move(work)));
}

void VumoCaptureSession::postSetting(int setting, std::function<void(VumoCaptureSession &)> work) {
  d->settingChanges->change(setting, whileAlive(weak_from_this(), std::move(work)));
}

// --- building and releasing -------------------------------------------------------------------------------

void VumoCaptureSession::initCaptureSession() {
  SESSION_LOG("%s", "-[VumoCaptureSession initCaptureSession]");
  if (d->isInited) {
    SESSION_LOG("CaptureSession is  inited");
    return;
  }
  const uint32_t display = mainDisplayId(*d->platform);
  d->displayID = display;
  const std::weak_ptr<VumoCaptureSession> weak = weak_from_this();
  auto screen = ScreenPath::create(
      d->platform, display,
      [weak](const ScreenFrame &frame) {
        if (const auto self = weak.lock()) self->captureOutput(frame);
      },
      [weak](const std::string &description) {
        if (const auto self = weak.lock()) self->captureSessionRuntimeErrorDidOccur(description);
      });
  auto window = VumoWindowCaptureSession::initWithSettings(d->settings, d->platform);
  auto windowDelegate = std::make_shared<SessionWindowDelegate>(weak);
  window->setDelegate(windowDelegate);
  {
    std::lock_guard<std::mutex> lock(d->objectsMutex);
    d->screenPath = std::move(screen);
    d->windowCaptureSession = std::move(window);
    d->windowDelegate = std::move(windowDelegate);
  }
  d->isInited = true;
  d->fps = 15;
  d->captureSource = kCaptureSourceNone;
  setFPS(15);
  setCursorVisible(true);
  enableMouseClickAnimation(false);
}

void VumoCaptureSession::unInitCaptureSession() {
  SESSION_LOG("%s", "-[VumoCaptureSession unInitCaptureSession]");
  if (const auto queue = d->queue()) queue->waitForQueued();
  stopCaptureByself();
  d->released = true;
  // Callbacks already running on other threads end before the host is told that the session is gone, and
  // events still queued anywhere in the library find the registry closed.
  if (d->settings) d->settings->close();
  std::shared_ptr<ScreenPath> screen;
  std::shared_ptr<VumoWindowCaptureSession> window;
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard<std::mutex> lock(d->objectsMutex);
    screen = std::move(d->screenPath);
    window = std::move(d->windowCaptureSession);
    queue = std::move(d->mainTaskQueue);
    d->windowDelegate.reset();
  }
  // Whatever the source says, no path may keep running once the session is released.
  if (screen && screen->captureSession()->isRunning()) screen->captureSession()->stopRunning();
  if (window && window->isRunning()) window->stopCapture();
}

// --- rate, start, stop ------------------------------------------------------------------------------------

void VumoCaptureSession::setFPS(int fps) {
  SESSION_LOG("%s fps: %d", "-[VumoCaptureSession setFPS:]", fps);
  if (!requireInit()) return;
  postSetting(kSettingFps, [fps](VumoCaptureSession &self) { self.applyFPS(fps); });
}

void VumoCaptureSession::applyFPS(int fps) {
  assert(d->onTaskQueue());
  d->fps = fps;
  if (const auto screen = d->screen()) screen->setMinFrameDuration(fps);
  if (const auto window = d->window()) window->setFps(fps);
}

void VumoCaptureSession::startCapture() {
  SESSION_LOG("%s", "-[VumoCaptureSession startCapture]");
  if (d->captureSource == kCaptureSourceNone) {
    SESSION_LOG("%s no capture source.", "-[VumoCaptureSession startCapture]");
    raise<vumo_screencapture_capture_error_callback>(d->settings, VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR,
                                                     VUMO_SCREENCAPTURE_ERROR_NO_TARGET);
    return;
  }
  d->frameGate.open();
  post([](VumoCaptureSession &self) { self.startCaptureOnQueue(); });
}

void VumoCaptureSession::restartCaptureOnQueue() {
  SESSION_LOG("%s", "-[VumoCaptureSession startCapture]");
  startCaptureOnQueue();
}

void VumoCaptureSession::startCaptureOnQueue() {
  assert(d->onTaskQueue());
  const auto screen = d->screen();
  const auto window = d->window();
  if (d->captureSource <= kCaptureSourceScreenRect) {
    if (!screen) return;
    if (screen->captureSession()->isRunning()) {
      SESSION_LOG("ScreenCaptureSession already running");
      return;
    }
    if (window && window->isRunning()) window->stopCapture();
    screen->captureSession()->startRunning();
    SESSION_LOG("ScreenCaptureSession is started");
    return;
  }
  if (!window) return;
  if (window->isRunning()) {
    SESSION_LOG("WindowCaptureSession already running");
    return;
  }
  if (screen && screen->captureSession()->isRunning()) screen->captureSession()->stopRunning();
  window->startCapture();
  SESSION_LOG("WindowCaptureSession is started");
}

void VumoCaptureSession::stopCapture() {
  SESSION_LOG("%s", "-[VumoCaptureSession stopCapture]");
  // The host may let go of what its frame callbacks use once this returns, even before the path stops.
  d->frameGate.close();
  post([](VumoCaptureSession &self) { self.stopCaptureByself(); });
}

void VumoCaptureSession::stopCaptureByself() {
  const int64_t source = d->captureSource;
  if (source == kCaptureSourceNone) {
    SESSION_LOG("no capture source");
    return;
  }
  if (source <= kCaptureSourceScreenRect) {
    const auto screen = d->screen();
    if (screen && screen->captureSession()->isRunning()) {
      SESSION_LOG("try to stop ScreenCaptureSession");
      screen->captureSession()->stopRunning();
    }
    return;
  }
  const auto window = d->window();
  if (window && window->isRunning()) {
    SESSION_LOG("try to stop WindowCaptureSession");
    window->stopCapture();
  }
}

bool VumoCaptureSession::isCapture() {
  SESSION_LOG("%s", "-[VumoCaptureSession isCapture]");
  if (!requireInit()) return false;
  if (d->captureSource == kCaptureSourceNone) {
    SESSION_LOG("no capture source");
    return false;
  }
  const auto screen = d->screen();
  const auto window = d->window();
  const bool running = (screen && screen->captureSession()->isRunning()) || (window && window->isRunning());
  SESSION_LOG("running state: %d", running ? 1 : 0);
  return running;
}

// --- cursor, clicks, window lists, time stamps --------------------------------------------------------------

void VumoCaptureSession::setCursorVisible(bool visible) {
  SESSION_LOG("%s, visible state: %d", "-[VumoCaptureSession setCursorVisible:]", visible ? 1 : 0);
  if (!requireInit()) return;
  postSetting(kSettingCursor, [visible](VumoCaptureSession &self) {
    self.d->cursorVisible = visible;
    if (const auto screen = self.d->screen()) screen->setCapturesCursor(visible);
    if (const auto window = self.d->window()) window->setCursorVisible(visible);
  });
}

void VumoCaptureSession::enableMouseClickAnimation(bool enable) {
  SESSION_LOG("%s, animation state: %d", "-[VumoCaptureSession enableMouseClickAnimation:]", enable ? 1 : 0);
  if (!requireInit()) return;
  postSetting(kSettingClicks, [enable](VumoCaptureSession &self) {
    self.d->clickAnimation = enable;
    if (const auto screen = self.d->screen()) screen->setCapturesMouseClicks(enable);
  });
}

namespace {

void logWindowIds(const char *list, const uint32_t *windows, int count, bool add) {
  for (int i = 0; windows && i < count; ++i) {
    SESSION_LOG("%s %ld is %s", list, static_cast<long>(windows[i]), add ? "add" : "reduce");
  }
}

}  // namespace

void VumoCaptureSession::setExcludeWindows(const uint32_t *windows, int count, bool add) {
  if (!requireInit() || !windows || count <= 0) return;
  logWindowIds("setExcludeWindows", windows, count, add);
  if (const auto window = d->window()) window->setExcludeWindows(windows, count, add);
}

bool VumoCaptureSession::setExtraWindows(const uint32_t *windows, int count, bool add) {
  if (!requireInit()) return false;
  logWindowIds("setExtraWindows", windows, count, add);
  const auto window = d->window();
  return window && window->setExtraWindows(windows, count, add);
}

void VumoCaptureSession::setTimeStampOffset(uint64_t offset) {
  SESSION_LOG("%s, timestamp offset %llu", "-[VumoCaptureSession setTimeStampOffset:]",
              static_cast<unsigned long long>(offset));
  d->uOffset = offset;
  if (const auto window = d->window()) window->setTimeStampOffset(offset);
}

void VumoCaptureSession::setResolutionWidth(int width, int height) {
  if (const auto window = d->window()) window->setResolutionWidth(width, height);
}

// --- targets ----------------------------------------------------------------------------------------------

bool VumoCaptureSession::setTargetWindow(uint32_t window) {
  SESSION_LOG("%s, window handle: %d", "-[VumoCaptureSession setTargetWindow:]", static_cast<int>(window));
  if (!requireInit()) return false;
  d->captureSource = kCaptureSourceWindow;
  postSetting(kSettingTargetWindow, [window](VumoCaptureSession &self) {
    const bool running = self.isCapture();
    if (running) self.stopCaptureByself();
    self.d->captureSource = kCaptureSourceWindow;
    if (const auto path = self.d->window()) path->setTargetWindow(window);
    if (running) self.restartCaptureOnQueue();
  });
  return true;
}

bool VumoCaptureSession::retargetWindowPath(int setting, std::function<void(VumoWindowCaptureSession &)> apply) {
  if (!requireInit()) return false;
  d->captureSource = kCaptureSourceWindow;
  postSetting(setting, [apply = std::move(apply)](VumoCaptureSession &self) {
    if (const auto path = self.d->window()) apply(*path);
    const bool running = self.isCapture();
    if (running) self.stopCaptureByself();
    self.d->captureSource = kCaptureSourceWindow;
    if (running) self.restartCaptureOnQueue();
  });
  return true;
}

bool VumoCaptureSession::setTargetWindowMode(int mode) {
  SESSION_LOG("%s, window mode: %d", "-[VumoCaptureSession setTargetWindowMode:]", mode);
  return retargetWindowPath(kSettingWindowMode,
                            [mode](VumoWindowCaptureSession &path) { path.setTargetWindowMode(mode); });
}

bool VumoCaptureSession::setTargetWindowResolutionMode(int mode) {
  SESSION_LOG("%s, ResolutionMode: %d", "-[VumoCaptureSession setTargetWindowResolutionMode:]", mode);
  return retargetWindowPath(kSettingWindowResolutionMode,
                            [mode](VumoWindowCaptureSession &path) { path.setTargetWindowResolutionMode(mode); });
}

bool VumoCaptureSession::setTargetWindowRectLeft(int left, int top, int width, int height) {
  static constexpr char kName[] = "-[VumoCaptureSession setTargetWindowRectLeft:top:width:height:]";
  SESSION_LOG("%s, pos: (%d, %d), size: (%d, %d)", kName, left, top, width, height);
  return retargetWindowPath(kSettingWindowRect, [=](VumoWindowCaptureSession &path) {
    SESSION_LOG("second %s_block_invoke, pos: (%d, %d), size: (%d, %d)", kName, left, top, width, height);
    path.setTargetWindowRectLeft(left, top, width, height);
  });
}

bool VumoCaptureSession::setTargetScreen(uint32_t display) {
  SESSION_LOG("%s, screen id: %u", "-[VumoCaptureSession setTargetScreen:]", display);
  if (!requireInit()) return false;
  d->captureSource = kCaptureSourceScreen;
  postSetting(kSettingTargetScreen, [display](VumoCaptureSession &self) {
    const bool running = self.isCapture();
    if (running) self.stopCaptureByself();
    if (const auto screen = self.d->screen()) {
      screen->captureSession()->beginConfiguration();
      if (display != self.d->displayID) {
        self.d->displayID = display;
        screen->replaceInput(display);
        // The new input follows what the host chose for the old one.
        self.applyFPS(self.d->fps);
        screen->setCapturesCursor(self.d->cursorVisible);
        screen->setCapturesMouseClicks(self.d->clickAnimation);
      } else {
        // A whole screen: a rectangle chosen before no longer applies.
        screen->setCropRect(Rect());
      }
      screen->captureSession()->commitConfiguration();
    }
    self.d->captureSource = kCaptureSourceScreen;
    if (running) self.restartCaptureOnQueue();
  });
  return true;
}

bool VumoCaptureSession::setTargetRect(uint32_t screen, int left, int top, int width, int height) {
  static constexpr char kName[] = "-[VumoCaptureSession setTargetRect:left:top:width:height:]";
  SESSION_LOG("first %s, screenID: %u, pos: (%d, %d), size: (%d, %d)", kName, screen, left, top, width, height);
  if (!requireInit()) return false;
  d->captureSource = kCaptureSourceScreenRect;
  postSetting(kSettingTargetRect, [=](VumoCaptureSession &self) {
    SESSION_LOG("second %s_block_invoke, screenID: %u, pos: (%d, %d), size: (%d, %d)", kName, screen, left, top,
                width, height);
    self.cropScreenInput(screen, left, top, width, height);
  });
  return true;
}

void VumoCaptureSession::cropScreenInput(uint32_t screenId, int left, int top, int width, int height) {
  assert(d->onTaskQueue());
  const auto display =
      vumo::capture::findDisplay(d->platform->displays().displays(), screenId);
  const Rect bounds = display ? display->bounds : Rect();
  SESSION_LOG("the screenSize is width:%f height:%f", bounds.width(), bounds.height());
  // Summed wide: the host's values may be anything.
  if (static_cast<int64_t>(left) + width > bounds.width()) {
    SESSION_LOG("the width is too large!!!!!! theScreenWidth is %f", bounds.width());
    return;
  }
  if (static_cast<int64_t>(top) + height > bounds.height()) {
    SESSION_LOG("the height is too large!!!!!! theScreenHeight is %f", bounds.height());
    return;
  }
  if (left < 0 || top < 0 || width <= 0 || height <= 0) {
    SESSION_LOG("the rect is outside the screen: pos: (%d, %d), size: (%d, %d)", left, top, width, height);
    return;
  }
  const bool running = isCapture();
  if (running) stopCaptureByself();
  // The screen input counts from the display's bottom-left corner.
  const Rect crop(left, bounds.height() - top - height, width, height);
  SESSION_LOG("%s, screenID: %u,cropRect x:%f y:%f width:%f height:%f", "-[VumoCaptureSession setTargetRect:left:top:width:height:]_block_invoke",
              screenId, crop.x(), crop.y(), crop.width(), crop.height());
  if (const auto screen = d->screen()) {
    screen->captureSession()->beginConfiguration();
    screen->setCropRect(crop);
    screen->captureSession()->commitConfiguration();
  }
  d->captureSource = kCaptureSourceScreenRect;
  if (running) restartCaptureOnQueue();
}

// --- frames and errors ------------------------------------------------------------------------------------

void VumoCaptureSession::captureOutput(const ScreenFrame &frame) {
  if (d->released || d->captureSource > kCaptureSourceScreenRect || !frame.buffer) return;
  deliverFrame(*frame.buffer, milliseconds(frame.presentationValue, frame.presentationTimescale), nullptr);
}

void VumoCaptureSession::onCapturedWindowImage(VumoPixelBuffer *buffer, uint32_t windowID, uint64_t recordTime) {
  if (windowPathIsSource()) notifyImageRef(buffer, windowID, recordTime);
}

void VumoCaptureSession::notifyImageRef(VumoPixelBuffer *buffer, uint32_t windowID, uint64_t recordTime) {
  if (const PixelBufferRef found = PixelBufferRef::retain(buffer)) deliverFrame(*found, recordTime, &windowID);
}

void VumoCaptureSession::onWindowImage(PixelBuffer &buffer, uint32_t windowID, uint64_t recordTime) {
  if (windowPathIsSource()) deliverFrame(buffer, recordTime, &windowID);
}

bool VumoCaptureSession::windowPathIsSource() const {
  if (d->captureSource == kCaptureSourceWindow) return true;
  SESSION_LOG("CaptureSession is not window !!!!!");
  return false;
}

void VumoCaptureSession::deliverFrame(PixelBuffer &buffer, uint64_t referenceTime, const uint32_t *windowID) {
  // A frame's display size is its buffer's on every platform here.
  const auto width = static_cast<int32_t>(buffer.width());
  const auto height = static_cast<int32_t>(buffer.height());
  const auto bytesPerRow = static_cast<int32_t>(buffer.bytesPerRow());
  const vumo::capture::PixelBufferReadLock lock(buffer);
  if (!lock.data()) return;
  vumo_screencapture_video_frame_format format{};
  format.width = width;
  format.height = height;
  format.strides[0] = bytesPerRow;
  format.rotation = 0;
  const bool handOverBuffer = d->format == VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER;
  format.video_pixel_format =
      handOverBuffer ? VUMO_SCREENCAPTURE_PIXEL_FORMAT_PIXEL_BUFFER : VUMO_SCREENCAPTURE_PIXEL_FORMAT_BGRA;
  const void *data = handOverBuffer ? static_cast<const void *>(buffer.handle()) : lock.data();
  // Exactly the bytes behind the first pixel that belong to the frame: a cropped frame is a view whose last
  // row ends at its last pixel.
  const auto length =
      static_cast<uint32_t>(vumo::capture::readableBytes(buffer.width(), buffer.height(), buffer.bytesPerRow(), 4));
  d->frameGate.pass([&] {
    raise<vumo_screencapture_captured_frame_available_callback>(
        d->settings, VUMO_SCREENCAPTURE_KIND_CAPTURED_FRAME_AVAILABLE, data, length,
        static_cast<const vumo_screencapture_video_frame_format *>(&format), referenceTime, uint32_t{1000});
    if (windowID) {
      raise<vumo_screencapture_mutiple_captured_frame_available_callback>(
          d->settings, VUMO_SCREENCAPTURE_KIND_MUTIPLE_CAPTURED_FRAME_AVAILABLE, data, length,
          static_cast<const vumo_screencapture_video_frame_format *>(&format), referenceTime, uint32_t{1000},
          *windowID);
    }
  });
}

void VumoCaptureSession::notifyCapturedAreaChange(vumo_screencapture_rect rect) {
  d->frameGate.pass([&] {
    raise<vumo_screencapture_captured_rect_change_callback>(d->settings, VUMO_SCREENCAPTURE_KIND_CAPTURED_RECT_CHANGE,
                                                           rect);
  });
}

void VumoCaptureSession::captureSessionRuntimeErrorDidOccur(const std::string &description) {
  SESSION_LOG("captureSessionRuntimeErrorDidOccur. error: %s", description.c_str());
  raise<vumo_screencapture_capture_error_callback>(d->settings, VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR,
                                                   VUMO_SCREENCAPTURE_ERROR_SCREEN_SESSION);
}

void VumoCaptureSession::captureSessionRuntimeErrorOccur() {
  raise<vumo_screencapture_capture_error_callback>(d->settings, VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR,
                                                   VUMO_SCREENCAPTURE_ERROR_TARGET_GONE);
}

// --- accessors --------------------------------------------------------------------------------------------

bool VumoCaptureSession::isInited() const { return d->isInited; }
int32_t VumoCaptureSession::format() const { return d->format; }
void VumoCaptureSession::setFormat(int32_t format) { d->format = format; }
uint32_t VumoCaptureSession::displayID() const { return d->displayID; }
int32_t VumoCaptureSession::fps() const { return d->fps; }
void VumoCaptureSession::setFps(int32_t fps) { d->fps = fps; }
int64_t VumoCaptureSession::captureSource() const { return d->captureSource; }
uint64_t VumoCaptureSession::uOffset() const { return d->uOffset; }
std::shared_ptr<VumoCaptureSettings> VumoCaptureSession::settings() const { return d->settings; }
std::shared_ptr<VumoWindowCaptureSession> VumoCaptureSession::windowCaptureSession() const { return d->window(); }
std::shared_ptr<SerialQueue> VumoCaptureSession::mainTaskQueue() const { return d->queue(); }

std::shared_ptr<vumo::capture::ScreenCapturePipeline> VumoCaptureSession::screenCaptureSession() const {
  const auto screen = d->screen();
  return screen ? screen->captureSession() : nullptr;
}

std::shared_ptr<vumo::capture::ScreenInput> VumoCaptureSession::captureScreenInput() const {
  const auto screen = d->screen();
  return screen ? screen->screenInput() : nullptr;
}

std::shared_ptr<vumo::capture::VideoDataOutput> VumoCaptureSession::captureVideoOutput() const {
  const auto screen = d->screen();
  return screen ? screen->videoOutput() : nullptr;
}
