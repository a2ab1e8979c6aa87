#include "support/setter_flood.h"

#include "VumoCaptureSession.h"
#include "support/sim_capture.h"

namespace capture_api_test {

std::vector<std::function<void(int i)>> floodingSetters(const std::shared_ptr<VumoCaptureSession> &session,
                                                       uint32_t window) {
  return {
      [session](int i) { session->setFPS(5 + i % 25); },
      [session](int i) { session->setCursorVisible(i % 2 == 0); },
      [session](int i) { session->enableMouseClickAnimation(i % 2 == 0); },
      [session, window](int) { session->setTargetWindow(window); },
      [session](int i) { session->setTargetWindowMode(i % 2); },
      [session](int i) { session->setTargetWindowResolutionMode(i % 2); },
      [session](int i) { session->setTargetWindowRectLeft(0, 0, 50 + i % 50, 50); },
      [session](int) { session->setTargetScreen(kMainDisplay); },
      [session](int i) { session->setTargetRect(kMainDisplay, 0, 0, 100 + i % 100, 100); },
      [session](int i) { session->setResolutionWidth(100 + i % 100, 100); },
  };
}

}  // namespace capture_api_test
