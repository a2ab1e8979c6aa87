// One status check of a tracked window, and one round of checks of eight tracked windows, on Xvfb with
// openbox: median wall time and X round trips of 1000 runs each, against the 16.7 ms of a 60 fps frame
// and against one bare X round trip on the same server.
//
//   window_tracking_bench [runs]

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VumoCaptureSettings.h"
#include "capture/x11/x11_platform.h"
#include "round_trip_counter.h"
#include "screencapture/window/VumoWindowManager.h"
#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFramePeriodMs = 1000.0 / 60;
constexpr int kWindows = 8;

struct Sample {
  double ms;
  uint64_t roundTrips;
};

template <typename Work>
std::vector<Sample> measure(int runs, Work work) {
  std::vector<Sample> samples;
  for (int i = 0; i < runs; ++i) {
    const uint64_t trips = vumo::bench::roundTrips();
    const auto start = Clock::now();
    work();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    samples.push_back({ms, vumo::bench::roundTrips() - trips});
  }
  return samples;
}

Sample median(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
  Sample m = samples[samples.size() / 2];
  std::vector<uint64_t> trips;
  for (const Sample& s : samples) trips.push_back(s.roundTrips);
  std::sort(trips.begin(), trips.end());
  m.roundTrips = trips[trips.size() / 2];
  return m;
}

void report(const char* what, const Sample& m, double bareMs) {
  std::printf("%-34s %8.3f ms  %4llu reply waits  %6.2f %% of a 60 fps frame  %6.1f x a bare round trip\n", what,
              m.ms, static_cast<unsigned long long>(m.roundTrips), 100 * m.ms / kFramePeriodMs, m.ms / bareMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  std::shared_ptr<vumo::test::XSession> session;
  try {
    session = vumo::test::XSession::start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no X session: %s\n", e.what());
    return 1;
  }
  std::vector<std::unique_ptr<vumo::test::TestClient>> clients;
  for (int i = 0; i < kWindows; ++i) {
    vumo::test::TestClientOptions o;
    o.title = "Tracked " + std::to_string(i);
    o.x = 40 + 150 * i;
    o.y = 60 + 40 * i;
    clients.push_back(vumo::test::TestClient::launch(*session, o));
  }
  auto platform = vumo::capture::x11::createX11Platform(session->display().c_str());
  if (!platform) return 1;
  vumo::capture::Platform::install(platform);
  VumoWindowManager manager(std::make_shared<VumoCaptureSettings>(), platform);
  for (const auto& c : clients) manager.setTargetWindow(c->window());

  xcb_connection_t* bare = xcb_connect(session->display().c_str(), nullptr);
  const auto bareTrip = median(measure(runs, [&] { std::free(xcb_get_input_focus_reply(bare, xcb_get_input_focus(bare), nullptr)); }));
  xcb_disconnect(bare);

  const uint32_t first = clients.front()->window();
  measure(50, [&] { manager.checkTargetWindowStatusIsNormal(first, true); });  // warm-up
  const auto one = median(measure(runs, [&] { manager.checkTargetWindowStatusIsNormal(first, true); }));
  const auto eight = median(measure(runs, [&] {
    const auto lock = manager.lockTracking();
    for (const auto& c : clients) manager.checkTargetWindowStatusIsNormal(c->window(), true);
  }));

  std::printf("medians of %d runs, %d windows on screen\n", runs, kWindows);
  report("bare X round trip", bareTrip, bareTrip.ms);
  report("status check, 1 tracked window", one, bareTrip.ms);
  report("status checks, 8 tracked windows", eight, bareTrip.ms);
  std::printf("goal: 8 windows under 5 %% of a frame (%.3f ms)\n", 0.05 * kFramePeriodMs);
  vumo::capture::Platform::install(nullptr);
  return 0;
}
