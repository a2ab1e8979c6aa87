#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VumoCaptureSession;

namespace capture_api_test {

// Every setter of the session that leaves work on a queue, each called with values varied by i, as a
// host calling them in a loop would: screens and rectangles on kMainDisplay, the window given.
std::vector<std::function<void(int i)>> floodingSetters(const std::shared_ptr<VumoCaptureSession> &session,
                                                       uint32_t window);

}  // namespace capture_api_test
