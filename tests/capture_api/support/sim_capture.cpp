#include "support/sim_capture.h"

#include "VumoCaptureSession.h"
#include "capture/dispatch/serial_queue.h"
#include "screencapture/api/ScreenCaptureImpl.h"
#include "vumo_screencapture.h"

using vumo::capture::Monitor;
using vumo::capture::Platform;
using vumo::capture::Rect;
using vumo::capture::sim::SimPlatform;
using vumo::capture::sim::SimWindow;

namespace capture_api_test {

SimWorld::SimWorld() : sim_(SimPlatform::create()) {
  sim_->addDisplay(Monitor{kMainDisplay, Rect(0, 0, 1920, 1080), true, 1.0});
  sim_->setDesktopColor(kDesktopColor);
  Platform::install(sim_);
}

SimWorld::~SimWorld() {
  vumo_screencapture_uninit();
  Platform::install(nullptr);
}

uint32_t SimWorld::addWindow(const std::string &title, const Rect &bounds, uint32_t argb) {
  SimWindow w;
  w.name = title;
  w.ownerName = "Editor";
  w.ownerPid = 500;
  w.bounds = bounds;
  w.color = argb;
  return sim_->addWindow(w);
}

std::shared_ptr<VumoCaptureSession> librarySession() { return ScreenCaptureImpl::instance()->session(); }

void drainTaskQueue(const std::shared_ptr<VumoCaptureSession> &session) {
  if (!session) return;
  if (const auto queue = session->mainTaskQueue()) queue->waitForQueued();
}

void drainTaskQueue() { drainTaskQueue(librarySession()); }

}  // namespace capture_api_test
