#include "support/thumbnail_pushes.h"

#include "VumoCaptureSession.h"
#include "capture/dispatch/main_queue.h"
#include "screencapture/window/VumoWindowCaptureSession.h"
#include "screencapture/window/VumoWindowManager.h"
#include "support/sim_capture.h"
#include "vumo_screencapture.h"

namespace capture_api_test {

ThumbnailPushes::~ThumbnailPushes() {
  vumo_windowthumbnail_reg_window_status_change_notify(nullptr, nullptr);
  drain();
  for (const Push &push : pushes_) vumo_windowthumbnail_free_windows(push.record, 1);
}

void ThumbnailPushes::registerWithLibrary() {
  vumo_windowthumbnail_reg_window_status_change_notify(&ThumbnailPushes::onPush, this);
}

void ThumbnailPushes::onPush(int status, vumo_windowthumbnail_window_item *record, void *userData) {
  auto *self = static_cast<ThumbnailPushes *>(userData);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->pushes_.push_back(Push{status, record, std::this_thread::get_id()});
}

void ThumbnailPushes::drain() {
  if (const auto session = librarySession()) {
    if (const auto windowPath = session->windowCaptureSession()) windowPath->windowManager()->imageQueue()->waitForQueued();
  }
  vumo::capture::mainQueue()->waitForQueued();
}

std::vector<ThumbnailPushes::Push> ThumbnailPushes::pushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pushes_;
}

uint32_t bitmapPixel(const vumo_windowthumbnail_bitmap &bitmap, int x, int y) {
  const uint8_t *p = bitmap.data + static_cast<size_t>(y) * bitmap.bytes_per_row + static_cast<size_t>(x) * 4;
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

}  // namespace capture_api_test
