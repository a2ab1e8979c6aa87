#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "VumoCaptureSettings.h"
#include "capture/sim/sim_platform.h"
#include "screencapture/window/VumoWindowManager.h"

namespace capture_api_test {

inline constexpr uint32_t kMainDisplay = 7;
inline constexpr uint32_t kSecondDisplay = 9;
inline constexpr int32_t kEditorPid = 300;

// A window manager on a simulated world of two displays, the main one 1920 x 1080 at the origin and a
// second one of 1280 x 1024 (scale 2) to its right, installed for each test.
class SimWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = vumo::capture::sim::SimPlatform::create();
    sim->addDisplay(vumo::capture::Monitor{kMainDisplay, vumo::capture::Rect(0, 0, 1920, 1080), true, 1.0});
    sim->addDisplay(vumo::capture::Monitor{kSecondDisplay, vumo::capture::Rect(1920, 0, 1280, 1024), false, 2.0});
    vumo::capture::Platform::install(sim);
    settings = std::make_shared<VumoCaptureSettings>();
    manager = std::make_shared<VumoWindowManager>(settings, sim);
  }
  void TearDown() override { vumo::capture::Platform::install(nullptr); }

  // A 400 x 300 window "Document" of the "Editor" process at (100, 100), changed as the test says.
  uint32_t addWindow(const std::function<void(vumo::capture::sim::SimWindow&)>& change = {}) {
    vumo::capture::sim::SimWindow w;
    w.name = "Document";
    w.ownerName = "Editor";
    w.ownerPid = kEditorPid;
    w.bounds = vumo::capture::Rect(100, 100, 400, 300);
    if (change) change(w);
    return sim->addWindow(w);
  }

  std::shared_ptr<vumo::capture::sim::SimPlatform> sim;
  std::shared_ptr<VumoCaptureSettings> settings;
  std::shared_ptr<VumoWindowManager> manager;
};

}  // namespace capture_api_test
