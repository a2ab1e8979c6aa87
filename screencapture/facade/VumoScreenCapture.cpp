#include "VumoScreenCapture.h"

#include <atomic>
#include <climits>

#include "capture/dispatch/semaphore.h"
#include "screencapture/facade/facade_instance.h"
#include "vumo_screencapture.h"

class VumoScreenCapture::Private {
 public:
  // Guards only the delegate reference; delegate methods run outside it.
  vumo::capture::Semaphore lock{1};
  std::weak_ptr<VumoScreenCaptureDelegate> delegate;
};

namespace {

// The live instance, for checking the user data the bridges receive.
std::atomic<VumoScreenCapture *> g_live{nullptr};

// A null folder leaves the log files as they are.
const char *asciiOrNull(const std::string &text) {
  for (unsigned char c : text) {
    if (c > 0x7f) return nullptr;
  }
  return text.c_str();
}

int clampedCount(size_t size) { return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size); }

const uint32_t *dataOrNull(const std::vector<uint32_t> &windows) { return windows.empty() ? nullptr : windows.data(); }

}  // namespace

const std::shared_ptr<VumoScreenCapture> &VumoScreenCapture::sharedInstance() {
  // Never destroyed: the bridges registered with it may still be called while the process ends.
  static const auto *const instance = new std::shared_ptr<VumoScreenCapture>(new VumoScreenCapture);
  return *instance;
}

VumoScreenCapture *facadeFromUserData(void *userData) {
  VumoScreenCapture *live = g_live.load();
  return userData && userData == live ? live : nullptr;
}

VumoScreenCapture::VumoScreenCapture() : d(new Private) {
  g_live = this;
  registerBridges();
}

VumoScreenCapture::~VumoScreenCapture() {
  g_live = nullptr;
  vumo_screencapture_reg_captured_frame_available_notify(nullptr, nullptr);
  vumo_screencapture_reg_mutiple_captured_frame_available_notify(nullptr, nullptr);
  vumo_screencapture_reg_captured_window_status_change_notify(nullptr, nullptr);
  vumo_screencapture_reg_capture_error_notify(nullptr, nullptr);
  vumo_screencapture_reg_capture_process_window_change_notify(nullptr, nullptr);
}

void VumoScreenCapture::registerBridges() {
  vumo_screencapture_reg_captured_frame_available_notify(vumo_screencapture_captured_frame_available_notify, this);
  vumo_screencapture_reg_mutiple_captured_frame_available_notify(
      vumo_screencapture_mutiple_captured_frame_available_notify, this);
  vumo_screencapture_reg_captured_window_status_change_notify(vumo_screencapture_captured_window_status_change_notify,
                                                              this);
  vumo_screencapture_reg_capture_error_notify(vumo_screencapture_capture_error_notify, this);
  vumo_screencapture_reg_capture_process_window_change_notify(vumo_screencapture_capture_process_window_change_notify,
                                                              this);
}

void VumoScreenCapture::setDelegate(const std::shared_ptr<VumoScreenCaptureDelegate> &delegate) {
  d->lock.wait();
  d->delegate = delegate;
  d->lock.signal();
}

std::shared_ptr<VumoScreenCaptureDelegate> VumoScreenCapture::delegate() const {
  d->lock.wait();
  auto delegate = d->delegate.lock();
  d->lock.signal();
  return delegate;
}

void VumoScreenCapture::initSDK() {
  vumo_screencapture_init();
  // Every initialisation starts with an empty registry, so the forwarding is connected again.
  registerBridges();
}

void VumoScreenCapture::uninitSDK() { vumo_screencapture_uninit(); }

void VumoScreenCapture::setLogFolder(const std::string &folder) {
  vumo_screencapture_set_log_level(4, asciiOrNull(folder));
}

void VumoScreenCapture::setTargetWindow(uint32_t window) { vumo_screencapture_set_target_window(window); }

void VumoScreenCapture::setTargetScreen(uint32_t screen) { vumo_screencapture_set_target_screen(screen); }

void VumoScreenCapture::startCapture() { vumo_screencapture_start_capture(); }

void VumoScreenCapture::stopCapture() { vumo_screencapture_stop_capture(); }

bool VumoScreenCapture::isCapturing() { return vumo_screencapture_is_capturing(); }

void VumoScreenCapture::setExcludedWindows(const std::vector<uint32_t> &windows) {
  vumo_screencapture_set_excluded_windows(dataOrNull(windows), clampedCount(windows.size()), true);
}

void VumoScreenCapture::setExtraWindows(const std::vector<uint32_t> &windows) {
  vumo_screencapture_set_extra_target_windows(dataOrNull(windows), clampedCount(windows.size()), true);
}

void VumoScreenCapture::setFps(int fps) { vumo_screencapture_set_fps(fps); }

void VumoScreenCapture::setTimeStampOffset(uint64_t offset) { vumo_screencapture_set_timestamp_offset(offset); }

VumoScreenCaptureRect VumoScreenCapture::getWindowRect(uint32_t window) {
  vumo_screencapture_rect rect{};
  vumo_screencapture_get_window_rect(window, &rect);
  return VumoScreenCaptureRect{static_cast<double>(rect.left), static_cast<double>(rect.top),
                               static_cast<double>(rect.right) - rect.left,
                               static_cast<double>(rect.bottom) - rect.top};
}

void VumoScreenCapture::setCursorVisible(bool visible) { vumo_screencapture_set_cursor_visible(visible); }

void VumoScreenCapture::enableClickAnimation(bool enable) { vumo_screencapture_enable_click_animation(enable); }

std::vector<std::shared_ptr<VumoScreenCaptureScreenModel>> VumoScreenCapture::enumScreenList() {
  std::vector<std::shared_ptr<VumoScreenCaptureScreenModel>> screens;
  uint32_t count = 0;
  vumo_screencapture_screen_item *list = vumo_screencapture_enum_screen_list(&count);
  for (uint32_t i = 0; list && i < count; ++i) {
    auto screen = std::make_shared<VumoScreenCaptureScreenModel>();
    screen->setName(list[i].screen_id);
    screen->setIsPrimary(list[i].is_primary != 0);
    screens.push_back(std::move(screen));
  }
  vumo_screencapture_free_screen_list(list);
  return screens;
}

void VumoScreenCapture::setCatureVideoPixelFomat(unsigned long format) {
  vumo_screencapture_set_capture_video_pixel_format(static_cast<int>(format));
}
