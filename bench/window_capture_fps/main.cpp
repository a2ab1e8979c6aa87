// CPU per delivered frame of the window path at 30 and 60 requested frames per second on a 1920 x 1080
// Xvfb with openbox: one window (mode 1), a screen rectangle, the screen with one and with five windows
// left out, and a window scaled to 1280 x 720; beside them the plain screen path and `ffmpeg -f x11grab`
// of the same area and rate, in the same run. Our process's CPU and the X server's are reported apart.
// The window path ticks at the requested rate plus one.
//
//   window_capture_fps_bench [--seconds S]    (default: 5 s of frames a run)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vumo_test/test_client.h"
#include "vumo_test/x_session.h"
#include "watched_process.h"

using namespace capture_fps;
using Clock = std::chrono::steady_clock;

namespace {

struct Measurement {
  int frames = 0;
  int width = 0, height = 0;
  double fps = 0;
  double cpuMsPerFrame = 0;
  double xvfbMsPerFrame = 0;
  bool ok = false;
};

void perFrame(Measurement *m, const ProcessResult &run, double xvfbSeconds) {
  m->ok = run.exitStatus == 0 && m->frames > 0;
  if (m->frames <= 0) return;
  m->cpuMsPerFrame = run.cpuSeconds * 1000 / m->frames;
  m->xvfbMsPerFrame = xvfbSeconds * 1000 / m->frames;
}

Measurement runVumoCapture(const vumo::test::XSession &x, int fps, int frames, const std::vector<std::string> &target) {
  std::vector<std::string> argv = {VUMO_CAPTURE_TOOL, "capture", "--fps", std::to_string(fps), "--frames",
                                   std::to_string(frames), "--json"};
  argv.insert(argv.end(), target.begin(), target.end());
  double delivered = 0, reached = 0, width = 0, height = 0;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult run = runWatched(
      argv, x.display(),
      [&](const std::string &line, Clock::time_point) {
        numberAfter(line, "\"frames\": ", &delivered);
        numberAfter(line, "\"measured_fps\": ", &reached);
        numberAfter(line, "\"width\": ", &width);
        numberAfter(line, "\"height\": ", &height);
      },
      "/tmp/window_capture_fps_bench.vumo-capture.log");
  Measurement m;
  m.frames = static_cast<int>(delivered);
  m.width = static_cast<int>(width), m.height = static_cast<int>(height);
  m.fps = reached;
  perFrame(&m, run, cpuSecondsOf(x.xvfbPid()) - xvfbBefore);
  return m;
}

Measurement runFfmpeg(const vumo::test::XSession &x, int fps, int frames, int width, int height) {
  std::vector<std::pair<double, Clock::time_point>> reports;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult run = runWatched(
      {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-stats_period", "0.25", "-progress", "pipe:1",
       "-f", "x11grab", "-framerate", std::to_string(fps), "-video_size",
       std::to_string(width) + "x" + std::to_string(height), "-draw_mouse", "1", "-i", x.display(), "-frames:v",
       std::to_string(frames), "-f", "null", "-"},
      x.display(),
      [&](const std::string &line, Clock::time_point when) {
        double frame = 0;
        if (line.rfind("frame=", 0) == 0 && numberAfter(line, "frame=", &frame) && frame > 0) {
          reports.emplace_back(frame, when);
        }
      },
      "/tmp/window_capture_fps_bench.ffmpeg.log");
  Measurement m;
  m.width = width, m.height = height;
  if (reports.size() >= 2) {
    const double seconds = std::chrono::duration<double>(reports.back().second - reports.front().second).count();
    if (seconds > 0) m.fps = (reports.back().first - reports.front().first) / seconds;
  }
  m.frames = reports.empty() ? 0 : static_cast<int>(reports.back().first);
  perFrame(&m, run, cpuSecondsOf(x.xvfbPid()) - xvfbBefore);
  return m;
}

void printRow(int fps, const std::string &what, const Measurement &m) {
  std::printf("%4d  %-30s %5d  %4d x %-4d  %7.2f  %9.3f  %9.3f%s\n", fps, what.c_str(), m.frames, m.width, m.height,
              m.fps, m.cpuMsPerFrame, m.xvfbMsPerFrame, m.ok ? "" : "  (run failed)");
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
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

  struct Scenario {
    std::string name;
    std::vector<std::string> target;
  };
  const std::vector<Scenario> scenarios = {
      {"screen path (anchor)", {}},
      {"one window, mode 1", {"--window", window}},
      {"screen rectangle 1280x720", {"--rect", "0,0,1280,720"}},
      {"screen, 1 window left out", {"--exclude", oneExcluded}},
      {"screen, 5 windows left out", {"--exclude", fiveExcluded}},
      {"window scaled to 1280x720", {"--window", window, "--size", "1280x720", "--fit"}},
  };

  std::printf("1920 x 1080 on Xvfb %s with openbox, %.0f s of frames a run\n\n", x->display().c_str(), seconds);
  std::printf("%4s  %-30s %5s  %-11s  %7s  %9s  %9s\n", "fps", "what", "frames", "size", "reached", "CPU ms/f",
              "Xvfb ms/f");
  bool allMet = true;
  for (int fps : {30, 60}) {
    const int frames = static_cast<int>(fps * seconds);
    double screenCpu = 0;
    for (const Scenario &s : scenarios) {
      const Measurement ours = runVumoCapture(*x, fps, frames, s.target);
      // x11grab reads the screen only: a window frame reaching past it is compared at the screen's size.
      const Measurement theirs = runFfmpeg(*x, fps, frames, std::clamp(ours.width, 1, 1920), std::clamp(ours.height, 1, 1080));
      printRow(fps, s.name, ours);
      printRow(fps, "  ffmpeg x11grab, same size", theirs);
      const double total = ours.cpuMsPerFrame + ours.xvfbMsPerFrame;
      const double ratio = theirs.cpuMsPerFrame > 0 ? ours.cpuMsPerFrame / theirs.cpuMsPerFrame : 0;
      if (s.target.empty()) {
        screenCpu = total;
        std::printf("      ours / ffmpeg CPU per frame %.2f\n", ratio);
        continue;
      }
      // The window path ticks at the requested rate plus one.
      const double rateError = std::abs(ours.fps - (fps + 1)) / (fps + 1);
      std::string goal = "rate off by " + std::to_string(rateError * 100).substr(0, 4) + " % (<= 2)";
      bool met = ours.ok && rateError <= 0.02;
      if (s.name.rfind("one window", 0) == 0 || s.name.rfind("screen rectangle", 0) == 0) {
        goal += ", ours / ffmpeg " + std::to_string(ratio).substr(0, 4) + " (<= 0.80)";
        met = met && theirs.ok && ratio <= 0.8;
      }
      if (s.name.find("5 windows") != std::string::npos && screenCpu > 0) {
        goal += ", ours+Xvfb / screen path " + std::to_string(total / screenCpu).substr(0, 4) + " (<= 2)";
        met = met && total / screenCpu <= 2;
      }
      std::printf("      %s: %s\n", goal.c_str(), met ? "met" : "missed");
      allMet = allMet && met;
    }
    std::printf("\n");
  }
  return allMet ? 0 : 1;
}
