#pragma once

#include <cstdint>
#include <memory>

#include "capture/sim/sim_platform.h"

class VumoCaptureSession;

namespace capture_api_test {

constexpr uint32_t kMainDisplay = 1;
constexpr uint32_t kSecondDisplay = 2;
constexpr uint32_t kDesktopColor = 0xff204060u;

// A simulated world with a 1920 x 1080 main display, installed as the platform for the life of the object;
// it shuts the library down (uninit) before it goes.
class SimWorld {
 public:
  SimWorld();
  ~SimWorld();

  vumo::capture::sim::SimPlatform &sim() { return *sim_; }
  // A window of the given colour, named title, owned by "Editor".
  uint32_t addWindow(const std::string &title, const vumo::capture::Rect &bounds, uint32_t argb = 0xffcc3322u);

 private:
  std::shared_ptr<vumo::capture::sim::SimPlatform> sim_;
};

// The library's session (null before init and after uninit).
std::shared_ptr<VumoCaptureSession> librarySession();
// Waits until the work queued on the session's task queue so far has run.
void drainTaskQueue(const std::shared_ptr<VumoCaptureSession> &session);
void drainTaskQueue();

}  // namespace capture_api_test
