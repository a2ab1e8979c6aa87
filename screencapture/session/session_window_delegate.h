#pragma once

#include <memory>

#include "VumoCaptureSession.h"
#include "screencapture/window/VumoWindowCaptureSessionDelegate.h"

// Hands the window path's frames, area changes and errors to the capture session, which it does not keep alive.
class SessionWindowDelegate : public VumoWindowCaptureSessionDelegate {
 public:
  explicit SessionWindowDelegate(std::weak_ptr<VumoCaptureSession> session) : session_(std::move(session)) {}

  void onCapturedWindowImage(vumo::capture::PixelBuffer &buffer, uint32_t windowID, uint64_t recordTime) override {
    if (const auto session = session_.lock()) session->onWindowImage(buffer, windowID, recordTime);
  }
  void onCapturedAreaChange(vumo_screencapture_rect rect) override {
    if (const auto session = session_.lock()) session->notifyCapturedAreaChange(rect);
  }
  void captureSessionRuntimeErrorOccur() override {
    if (const auto session = session_.lock()) session->captureSessionRuntimeErrorOccur();
  }

 private:
  const std::weak_ptr<VumoCaptureSession> session_;
};
