// The window manager's reports to the host: logged on the calling queue, delivered on the main queue
// with the values the item had when the report was made.
#include <string>

#include "VumoCaptureSettings.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/callbacks/record_title.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/window/VumoWindow.h"
#include "screencapture/window/VumoWindowManager.h"

namespace {

constexpr int kCaptureErrorKind = VUMO_SCREENCAPTURE_KIND_CAPTURE_ERROR;
constexpr int kWindowMovedKind = VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_MOVED;
constexpr int kWindowStatusKind = VUMO_SCREENCAPTURE_KIND_CAPTURED_WINDOW_STATUS_CHANGE;
constexpr int kProcessWindowKind = VUMO_SCREENCAPTURE_KIND_CAPTURE_PROCESS_WINDOW_CHANGE;
constexpr int kProcessWindowCode = VUMO_SCREENCAPTURE_PROCESS_WINDOW_FULL_SCREEN;

// Looks the kind's function up on the main queue, so that a registration made before it runs counts and
// a registry closed meanwhile (the library was uninitialised) calls nothing.
template <typename Function, typename Call>
void callOnMainQueue(const std::shared_ptr<VumoCaptureSettings>& settings, int kind, Call call) {
  if (!settings) return;
  vumo::capture::mainQueue()->async(
      [settings, kind, call = std::move(call)] { settings->deliver<Function>(kind, call); });
}

vumo_screencapture_rect edgesOf(const vumo::capture::Rect& b) {
  return vumo_screencapture_rect{static_cast<int32_t>(b.x()), static_cast<int32_t>(b.y()),
                                 static_cast<int32_t>(b.maxX()), static_cast<int32_t>(b.maxY())};
}

}  // namespace

void VumoWindowManager::notifyWindowMoveChangeItem(const VumoWindow& item) {
  LogPrint(vumo::kLogNotice, vumo::log_module::kWindowManager, __LINE__,
           "notifyWindowMoveChangeItem, windowTitle %s ,windowID %d", item.windowName().c_str(),
           static_cast<int>(item.windowID()));
  const uint32_t id = item.windowID();
  const auto& b = item.windowBounds();
  const int x = static_cast<int32_t>(b.x()), y = static_cast<int32_t>(b.y());
  const int width = static_cast<int32_t>(b.width()), height = static_cast<int32_t>(b.height());
  callOnMainQueue<vumo_screencapture_captured_window_moved_callback>(
      m_settings, kWindowMovedKind,
      [=](auto function, void* userData) { function(id, x, y, width, height, userData); });
}

void VumoWindowManager::notifyWindowStatusChange(int32_t status, const VumoWindow& item) {
  LogPrint(vumo::kLogNotice, vumo::log_module::kWindowManager, __LINE__,
           "notifyWindowStatusChange, windowTitle %s ,windowID %d, window status: %d", item.windowName().c_str(),
           static_cast<int>(item.windowID()), status);
  const uint32_t id = item.windowID();
  const vumo_screencapture_rect rect = edgesOf(item.windowBounds());
  callOnMainQueue<vumo_screencapture_captured_window_status_change_callback>(
      m_settings, kWindowStatusKind, [=](auto function, void* userData) { function(status, id, rect, userData); });
}

void VumoWindowManager::notifyCaptureProcessWindowChange(const VumoWindow& window) {
  LogPrint(vumo::kLogNotice, vumo::log_module::kWindowManager, __LINE__,
           "notifyCaptureProcessWindowChange, windowTitle %s ,windowID %d", window.windowName().c_str(),
           static_cast<int>(window.windowID()));
  vumo_screencapture_process_window_item record{};
  vumo::copyRecordTitle(record.title, window.windowName());
  record.handle = window.windowID();
  callOnMainQueue<vumo_screencapture_capture_process_window_change_callback>(
      m_settings, kProcessWindowKind,
      [=](auto function, void* userData) { function(kProcessWindowCode, userData, record); });
}

void VumoWindowManager::notifyCaptureError(int code) {
  callOnMainQueue<vumo_screencapture_capture_error_callback>(
      m_settings, kCaptureErrorKind, [code](auto function, void* userData) { function(code, userData); });
}
