#include "screencapture/api/ScreenCaptureImpl.h"

#include <chrono>
#include <memory>

#include "VumoCaptureSession.h"
#include "capture/dispatch/main_queue.h"
#include "capture/platform.h"
#include "capture/platform_log.h"
#include "screencapture/callbacks/record_title.h"
#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "screencapture/window/thumbnail_records.h"

using vumo::kLogNotice;
namespace log_module = vumo::log_module;

#define IMPL_LOG(...) LogPrint(kLogNotice, log_module::kScreenCaptureImpl, __LINE__, __VA_ARGS__)

namespace {

// Made while the library is loaded, before any exported function can be called, together with the log.
ScreenCaptureImpl *const g_instance = ScreenCaptureImpl::instance();

// Log lines show list addresses the way the host's tools print them: the low 32 bits, then "ll".
unsigned lowBits(const void *pointer) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)); }

constexpr bool sameLevel(int platform, int library) { return platform == library; }
static_assert(sameLevel(vumo::capture::kPlatformLogError, vumo::kLogError) &&
              sameLevel(vumo::capture::kPlatformLogWarning, vumo::kLogWarning) &&
              sameLevel(vumo::capture::kPlatformLogNotice, vumo::kLogNotice));

void writePlatformRecord(int level, const char *module, int line, const char *format, va_list args) {
  vumo::log::LogFacility::shared().Print(level, module, line, format, args);
}

// Lists of the host: no count, or a negative one, means no ids.
int idCount(const uint32_t *windows, int count) { return windows && count > 0 ? count : 0; }

}  // namespace

ScreenCaptureImpl *ScreenCaptureImpl::instance() {
  static ScreenCaptureImpl *const instance = new ScreenCaptureImpl(nullptr);
  return instance;
}

uint32_t ScreenCaptureImpl::mainDisplayID() const {
  const auto main = vumo::capture::mainDisplay(platform()->displays().displays());
  return main ? main->id : 0;
}

ScreenCaptureImpl::ScreenCaptureImpl(std::shared_ptr<vumo::capture::Platform> platform)
    : platform_(std::move(platform)) {
  vumo::log::LogFacility::shared();
  // The platform's own records go into the library's log from the moment the library is loaded.
  vumo::capture::setPlatformLogSink(&writePlatformRecord);
}

std::shared_ptr<vumo::capture::Platform> ScreenCaptureImpl::platform() const {
  return platform_ ? platform_ : vumo::capture::Platform::current();
}

std::shared_ptr<VumoCaptureSession> ScreenCaptureImpl::session() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_;
}

std::shared_ptr<VumoCaptureSettings> ScreenCaptureImpl::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

std::shared_ptr<VumoCaptureSession> ScreenCaptureImpl::requireSession() const {
  auto session = this->session();
  if (!session) IMPL_LOG("Capture Session not exists");
  return session;
}

std::shared_ptr<VumoWindowManager> ScreenCaptureImpl::windowManager() const {
  const auto session = requireSession();
  if (!session) return nullptr;
  const auto windowPath = session->windowCaptureSession();
  return windowPath ? windowPath->windowManager() : nullptr;
}

size_t ScreenCaptureImpl::excludedWindowCount() const {
  const auto manager = windowManager();
  return manager ? manager->excludeWindows().size() : 0;
}

void ScreenCaptureImpl::Init() {
  IMPL_LOG("%s", "Init");
  std::lock_guard<std::mutex> lock(mutex_);
  if (session_) {
    IMPL_LOG("%s already init", "Init");
    return;
  }
  // The queue that delivers screen frames and host callbacks.
  vumo::capture::mainQueue();
  settings_ = std::make_shared<VumoCaptureSettings>();
  session_ = VumoCaptureSession::initWithSettings(settings_, platform());
  session_->initCaptureSession();
}

void ScreenCaptureImpl::UnInit() {
  IMPL_LOG("%s", "UnInit");
  StopCapture();
  std::shared_ptr<VumoCaptureSession> session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    session = std::move(session_);
  }
  // Outside the lock: releasing waits for the session's queued work, which may call the host.
  if (!session) return;
  session->unInitCaptureSession();
  // The facades pass their events on to their delegates through the main queue: those hops end here too.
  // From inside a main-queue callback this cannot wait; the delegates are held weakly there.
  vumo::capture::mainQueue()->waitForQueued();
}

void ScreenCaptureImpl::SetLogLevel(int level, const char *folder) {
  auto &log = vumo::log::LogFacility::shared();
  log.SetLogFolder(folder);
  log.SetLevel(level);
  IMPL_LOG("%s, level: %d", "SetLogLevel", level);
}

void ScreenCaptureImpl::SetFPS(int fps) {
  IMPL_LOG("%s fps: %d", "SetFPS", fps);
  const auto session = requireSession();
  if (!session) return;
  if (fps < 5 || fps > 60) {
    IMPL_LOG("Fps out of range");
    return;
  }
  session->setFPS(fps);
}

void ScreenCaptureImpl::StartCapture() {
  IMPL_LOG("%s", "StartCapture");
  const auto session = requireSession();
  if (!session) return;
  session->startCapture();
  IMPL_LOG("CaptureSession is started");
}

void ScreenCaptureImpl::StopCapture() {
  IMPL_LOG("%s", "StopCapture");
  if (const auto session = requireSession()) session->stopCapture();
}

bool ScreenCaptureImpl::IsCapture() {
  IMPL_LOG("%s", "IsCapture");
  const auto session = requireSession();
  const bool running = session && session->isCapture();
  IMPL_LOG("provider running state: %d", running ? 1 : 0);
  return running;
}

void ScreenCaptureImpl::SetTimeStampOffset(uint64_t offset) {
  IMPL_LOG("%s, timestamp offset: %llu", "SetTimeStampOffset", static_cast<unsigned long long>(offset));
  if (const auto session = this->session()) session->setTimeStampOffset(offset);
}

void ScreenCaptureImpl::SetResolution(int width, int height) {
  IMPL_LOG("%s,SetResolutionwidth %d , height%d", "SetResolution", width, height);
  if (const auto session = this->session()) session->setResolutionWidth(width, height);
}

void ScreenCaptureImpl::SetCursorVisible(bool visible) {
  IMPL_LOG("%s, visible state: %d", "SetCursorVisible", visible ? 1 : 0);
  if (const auto session = requireSession()) session->setCursorVisible(visible);
}

void ScreenCaptureImpl::EnableMouseClickAnimation(bool enable) {
  IMPL_LOG("%s, animation state: %d", "EnableMouseClickAnimation", enable ? 1 : 0);
  if (const auto session = requireSession()) session->enableMouseClickAnimation(enable);
}

void ScreenCaptureImpl::SetVideoPixelFormat(int format) {
  if (const auto session = requireSession()) session->setFormat(format);
}

bool ScreenCaptureImpl::SetTargetWindow(uint32_t window) {
  IMPL_LOG("%s, window handle: %u", "SetTargetWindow", window);
  const auto session = requireSession();
  return session && session->setTargetWindow(window);
}

bool ScreenCaptureImpl::SetExtraWindows(const uint32_t *windows, int count, bool add) {
  const auto session = requireSession();
  return session && session->setExtraWindows(windows, idCount(windows, count), add);
}

bool ScreenCaptureImpl::SetTargetWindowMode(int mode) {
  IMPL_LOG("%s, window mode: %u", "SetTargetWindowMode", static_cast<unsigned>(mode));
  const auto session = requireSession();
  return session && session->setTargetWindowMode(mode);
}

bool ScreenCaptureImpl::SetTargetWindowResolutionMode(int mode) {
  IMPL_LOG("%s, ResolutionMode: %u", "SetTargetWindowResolutionMode", static_cast<unsigned>(mode));
  const auto session = requireSession();
  return session && session->setTargetWindowResolutionMode(mode);
}

bool ScreenCaptureImpl::SetTargetWindowRect(int left, int top, int width, int height) {
  const auto session = requireSession();
  return session && session->setTargetWindowRectLeft(left, top, width, height);
}

void ScreenCaptureImpl::SetExcludedWindows(const uint32_t *windows, int count, bool add) {
  if (const auto session = requireSession()) session->setExcludeWindows(windows, idCount(windows, count), add);
}

bool ScreenCaptureImpl::SetTargetRect(uint32_t screen, int left, int top, int width, int height) {
  IMPL_LOG("%s, screenID: %u, pos:(%d, %d), size:(%d, %d)", "SetTargetRect", screen, left, top, width, height);
  const auto session = requireSession();
  if (!session) return false;
  const size_t excluded = excludedWindowCount();
  // The window path cuts the rectangle out of the screen, with or without excluded windows.
  session->setTargetWindow(screen);
  session->setTargetWindowRectLeft(left, top, width, height);
  IMPL_LOG(excluded != 0 ? "excludeWindows count is exists" : "screenID is not screen");
  return true;
}

bool ScreenCaptureImpl::SetTargetScreen(uint32_t screen) {
  IMPL_LOG("%s, screen name: %u", "SetTargetScreen", screen);
  const auto session = requireSession();
  if (!session) return false;
  if (excludedWindowCount() != 0) {
    // Only the window path can leave windows out: the screen becomes a pseudo-window.
    session->setTargetWindow(screen);
    IMPL_LOG("excludeWindows count is exists");
  } else {
    session->setTargetScreen(screen);
  }
  return true;
}

vumo_screencapture_rect ScreenCaptureImpl::GetWindowRect(uint32_t window) {
  const auto manager = windowManager();
  return manager ? manager->getRectWithTargetWindow(window) : vumo_screencapture_rect{};
}

vumo_screencapture_screen_item *ScreenCaptureImpl::EnumScreenList(uint32_t *count) {
  IMPL_LOG("%s", "EnumScreenList");
  const auto displays = platform()->displays().displays();
  const uint32_t mainId = mainDisplayID();
  // Owned until it is handed out: a throw on the way frees it.
  auto list = std::make_unique<vumo_screencapture_screen_item[]>(displays.size());
  for (size_t i = 0; i < displays.size(); ++i) {
    list[i].screen_id = displays[i].id;
    list[i].is_primary = displays[i].id == mainId ? 1 : 0;
    IMPL_LOG("find out screen: %u, is primary: %d", list[i].screen_id, static_cast<int>(list[i].is_primary));
  }
  *count = static_cast<uint32_t>(displays.size());
  IMPL_LOG("screen list ptr: %ull, count: %d", lowBits(list.get()), static_cast<int>(*count));
  return list.release();
}

void ScreenCaptureImpl::FreeScreenList(vumo_screencapture_screen_item *list) {
  IMPL_LOG("%s, screen list ptr: %ull", "FreeScreenList", lowBits(list));
  delete[] list;
}

void ScreenCaptureImpl::fillWindowRecord(const vumo::window::ThumbnailMaker &maker, VumoWindow &window,
                                         bool withoutImages, vumo_windowthumbnail_window_item &record) {
  record.window_id = window.windowID();
  record.window_id2 = window.windowID();
  vumo::copyRecordTitle(record.title, window.windowName());
  record.is_screen = window.isScreen() ? 1 : 0;
  record.icon = maker.iconForAppname(window.appName());
  if (!withoutImages) record.image = maker.imageForAppname(window.appName(), &window);
  IMPL_LOG("find out window %u, title: %s", record.window_id, record.title);
}

vumo_windowthumbnail_window_item *ScreenCaptureImpl::EnumWindowList(int *count, bool withoutImages) {
  IMPL_LOG("%s", "EnumWindowList");
  *count = 0;
  const auto manager = windowManager();
  const auto windows = manager ? manager->allWindow() : std::vector<std::shared_ptr<VumoWindow>>{};
  // Owned until it is handed out: a throw while the records are filled frees them.
  vumo::window::ThumbnailRecordsPtr list(vumo::window::newThumbnailRecords(windows.size()));
  if (!list) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  if (manager) {
    const vumo::window::ThumbnailMaker maker = manager->thumbnailMaker();
    for (size_t i = 0; i < windows.size(); ++i) fillWindowRecord(maker, *windows[i], withoutImages, list.get()[i]);
  }
  *count = static_cast<int>(windows.size());
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  IMPL_LOG("find out window time %f ms", elapsed.count());
  IMPL_LOG("window list ptr: %ull, count: %d", lowBits(list.get()), *count);
  return list.release();
}

void ScreenCaptureImpl::FreeWindowList(vumo_windowthumbnail_window_item *list, int count) {
  IMPL_LOG("%s, window list ptr: %ull", "FreeWindowList", lowBits(list));
  const size_t freed = vumo::window::deleteThumbnailRecords(list);
  if (list && static_cast<long long>(count) != static_cast<long long>(freed)) {
    IMPL_LOG("window list count %d differs from its %d records: all of them freed", count, static_cast<int>(freed));
  }
}

void ScreenCaptureImpl::registerCallback(int kind, VumoCaptureSettings::Callback function, void *userData) {
  IMPL_LOG("%s, callback:%p user data:%p", "registerCallback", reinterpret_cast<void *>(function), userData);
  if (const auto settings = this->settings()) settings->registerCallback(kind, function, userData);
}
