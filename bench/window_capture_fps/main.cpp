// CPU per delivered frame of the window path at 30 and 60 requested frames per second on a 1920 x 1080
// Xvfb with openbox: one window (mode 1), a screen rectangle, the screen with one and with five windows
// left out, and a window scaled to 1280 x 720; beside them the plain screen path and `ffmpeg -f x11grab`
// of the same area and rate. First on a still screen, then with the big window redrawn 60 times a second
// (screen path, one window, five left out). Each case runs its two tools in turn, whole runs and one-frame
// runs, and compares medians; "steady" takes each tool's start-up out. The window path ticks at the
// requested rate plus one.
//
//   window_capture_fps_bench [--seconds S] [--repeat N] [--only TEXT]
//   (defaults: 3 s of frames a run, 5 rounds; --only runs the cases whose name holds TEXT, and the
//   screen path they are compared with)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture_tools.h"
#include "screen_scene.h"
#include "side_by_side.h"
#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"

using namespace capture_fps;

namespace {

struct Scenario {
  std::string name;
  std::vector<std::string> target;
  bool againstFfmpeg = false;      // goal: steady process CPU <= 0.8 x ffmpeg of the same area
  bool againstScreenPath = false;  // goal: steady process + X server <= 2 x the screen path
  bool onChangingScreen = false;
};

struct Options {
  double seconds = 3;
  int repeat = 5;
  std::string only;
};

bool runScenarios(const vumo::test::XSession &x, const std::vector<Scenario> &scenarios, const Options &o,
                  const std::string &screen) {
  bool allMet = true;
  for (int fps : {30, 60}) {
    const int frames = static_cast<int>(fps * o.seconds);
    Side screenPath;
    for (const Scenario &s : scenarios) {
      // The screen path always runs: rows against it need it.
      if (!o.only.empty() && !s.target.empty() && s.name.find(o.only) == std::string::npos) continue;
      // x11grab reads the screen only: a window frame reaching past it is compared at the screen's size.
      const ToolRun probe = runVumoCapture(x, fps, 1, s.target);
      const int width = std::clamp(probe.width, 1, 1920), height = std::clamp(probe.height, 1, 1080);
      const SideBySide r = compareSideBySide(
          x, [&](int n) { return runVumoCapture(x, fps, n, s.target); },
          [&](int n) { return runFfmpeg(x, fps, n, width, height); }, frames, o.repeat, screen != "still screen");
      const std::string where = s.name + ", " + screen + ", " + std::to_string(fps) + " fps";
      printSide(s.name + ", " + std::to_string(fps) + " fps", r.ours);
      printSide("  ffmpeg x11grab, same size", r.theirs);
      if (s.target.empty()) {
        screenPath = r.ours;
        std::printf("\n");
        continue;
      }
      // The window path ticks at the requested rate plus one.
      const double rateError = std::abs(r.ours.fps - (fps + 1)) / (fps + 1);
      bool met = r.ours.ok && rateError <= 0.02;
      printTableRow("window path rate off the requested " + std::to_string(fps) + " + 1 fps, " + where,
                    "requested rate", rateError, 0.02);
      const double steady = ratio(r.ours.steady.cpuMs, r.theirs.steady.cpuMs);
      printTableRow("window path CPU per frame, " + where + ", steady", "ffmpeg -f x11grab, same size", steady,
                    s.againstFfmpeg ? 0.8 : 0);
      printTableRow("window path CPU per frame, " + where, "ffmpeg -f x11grab, same size",
                    ratio(r.ours.whole.cpuMs, r.theirs.whole.cpuMs), 0);
      printTableRow("start-up, one-frame run, process + X server, " + where, "ffmpeg -f x11grab, same size",
                    ratio(r.ours.startMs, r.theirs.startMs), 0);
      if (s.againstFfmpeg) met = met && r.theirs.ok && steady <= 0.8;
      if (s.againstScreenPath && screenPath.ok) {
        const double total = ratio(r.ours.steady.totalMs, screenPath.steady.totalMs);
        printTableRow("window path + X server CPU per frame, " + where + ", steady", "the screen path", total, 2);
        printTableRow("window path + X server CPU per frame, " + where, "the screen path",
                      ratio(r.ours.whole.totalMs, screenPath.whole.totalMs), 0);
        met = met && total <= 2;
      }
      std::printf("\n");
      allMet = allMet && met;
    }
  }
  return allMet;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) o.seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeat")) o.repeat = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--only")) o.only = argv[i + 1];
  }
  const auto x = vumo::test::XSession::start({1920, 1080, 24, true});
  // A big window to capture and scale, and five small ones to leave out of the screen.
  vumo::test::TestClientOptions big;
  big.title = "Captured";
  big.x = 0, big.y = 0, big.width = 1920, big.height = 1050;
  const auto target = vumo::test::TestClient::launch(*x, big);
  std::vector<std::unique_ptr<vumo::test::TestClient>> others;
  std::string oneExcluded, fiveExcluded;
  for (int i = 0; i < 5; ++i) {
    vumo::test::TestClientOptions small;
    small.title = "Left out " + std::to_string(i);
    small.rgb = 0xcc3322 + i * 0x101010;
    small.x = 100 + i * 250, small.y = 200 + i * 60, small.width = 400, small.height = 300;
    small.above = true;
    others.push_back(vumo::test::TestClient::launch(*x, small));
    const std::string id = std::to_string(others.back()->window());
    if (i == 0) oneExcluded = id;
    fiveExcluded += (i ? "," : "") + id;
  }
  const std::string window = std::to_string(target->window());

  const std::vector<Scenario> still = {
      {"screen path (anchor)", {}},
      {"one window, mode 1", {"--window", window}, true},
      {"screen rectangle 1280x720", {"--rect", "0,0,1280,720"}, true},
      {"screen, 1 window left out", {"--exclude", oneExcluded}},
      {"screen, 5 windows left out", {"--exclude", fiveExcluded}, false, true},
      {"window scaled to 1280x720", {"--window", window, "--size", "1280x720", "--fit"}},
  };
  const std::vector<Scenario> changing = {
      {"screen path (anchor)", {}},
      {"one window, mode 1", {"--window", window}, true},
      {"screen, 5 windows left out", {"--exclude", fiveExcluded}, false, true},
  };

  std::printf("1920 x 1080 on Xvfb %s with openbox, %.0f s of frames a run, medians of %d rounds\n\n",
              x->display().c_str(), o.seconds, o.repeat);
  printSideHeading();
  bool allMet = runScenarios(*x, still, o, "still screen");
  {
    const Redrawer redraw(*target, std::chrono::milliseconds(1000 / 60));
    allMet = runScenarios(*x, changing, o, "changing screen") && allMet;
  }
  return allMet ? 0 : 1;
}
