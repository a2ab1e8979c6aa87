// A host calling the capture session's setters in a loop from 8 threads while the screen is captured, on
// the simulated platform: the process's highest resident memory in a short flood and in one five times
// as long (bounded work costs the same in both), and how long a request made right after the flood takes
// to take effect, against one frame interval at the session's 15 fps.
//
//   setter_flood_bench [seconds]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "VumoCaptureSession.h"
#include "VumoCaptureSettings.h"
#include "capture/pipeline/screen_input.h"
#include "support/setter_flood.h"
#include "support/sim_capture.h"

using Clock = std::chrono::steady_clock;
using capture_api_test::kMainDisplay;
using vumo::capture::Rect;

namespace {

constexpr int kHosts = 8;
constexpr double kFrameIntervalMs = 1000.0 / 15;

double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 5.0;
  capture_api_test::SimWorld world;
  const uint32_t window = world.addWindow("Chat", Rect(10, 10, 300, 200));
  auto session = VumoCaptureSession::initWithSettings(std::make_shared<VumoCaptureSettings>());
  session->initCaptureSession();
  session->setTargetScreen(kMainDisplay);
  session->startCapture();
  capture_api_test::drainTaskQueue(session);

  const auto setters = capture_api_test::floodingSetters(session, window);
  // Floods for `length`; returns the highest resident memory seen meanwhile.
  std::atomic<long> calls{0};
  auto flood = [&](double length) {
    std::atomic<bool> flooding{true};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kHosts; ++t) {
      hosts.emplace_back([&, t] {
        long made = 0;
        for (int i = 0; flooding.load(std::memory_order_relaxed); ++i, ++made) {
          setters[static_cast<size_t>(i + t) % setters.size()](i);
        }
        calls += made;
      });
    }
    double highest = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(length);
    while (Clock::now() < end) {
      highest = std::max(highest, residentMiB());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    flooding = false;
    for (std::thread& host : hosts) host.join();
    return highest;
  };
  const double before = residentMiB();
  // Bounded work costs the same memory however long the flood goes on.
  const double shortFlood = flood(seconds / 5);
  const double longFlood = flood(seconds);

  session->setFPS(15);
  const auto asked = Clock::now();
  session->setTargetRect(kMainDisplay, 0, 0, 320, 240);
  const Rect wanted(0, 1080 - 240, 320, 240);
  while (session->captureScreenInput()->settings().cropRect != wanted) std::this_thread::yield();
  const double latencyMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  const double after = residentMiB();
  session->unInitCaptureSession();

  std::printf("%d threads calling setters for %.1f s, then %.1f s: %ld calls\n", kHosts, seconds / 5, seconds,
              calls.load());
  std::printf("resident memory: %.1f MiB before, at most %.1f MiB in the short flood, %.1f MiB in the long one, "
              "%.1f MiB after\n", before, shortFlood, longFlood, after);
  std::printf("memory of the long flood / the short one: %.3f\n", longFlood / shortFlood);
  std::printf("request after the flood took effect in %.3f ms, %.3f of a 15 fps frame interval\n", latencyMs,
              latencyMs / kFrameIntervalMs);
  return 0;
}
