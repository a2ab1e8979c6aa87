// CPU per delivered 1920 x 1080 frame at 30 and 60 frames per second: vumo-capture (the C interface
// through libVumoScreenCapture) against `ffmpeg -f x11grab` into the null muxer, on the same private Xvfb,
// in the same run, with the same frame count. Both draw the mouse cursor. CPU comes from the processes'
// rusage; the X server's share is read from /proc around each run and reported apart.
//
// Then, at 30 frames per second, (process + X server) CPU per frame on a still screen, with a small clock
// window redrawing once a second, and with a full-screen video-like redraw (screen_scene.cpp); beside each
// goal, each tool's start-up (from runs of one frame) and its CPU per frame without it.
//
//   capture_fps_bench [--seconds S] [--repeat N] [--scenes-only 1]   (defaults: 10 s of frames a run, 3 runs each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vumo_test/x_session.h"
#include "screen_scene.h"
#include "watched_process.h"

using namespace capture_fps;
using Clock = std::chrono::steady_clock;

namespace {

struct Measurement {
  int frames = 0;
  double fps = 0;           // reached, from the tool's own account of frame arrival
  double cpuMsPerFrame = 0;
  double xvfbMsPerFrame = 0;
  double totalMs = 0;  // process + X server over the whole run, start-up included
  bool ok = false;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Measurement finish(const ProcessResult &run, int frames, double fps, double xvfbSeconds) {
  Measurement m;
  m.frames = frames;
  m.fps = fps;
  m.ok = run.exitStatus == 0 && frames > 0;
  m.totalMs = (run.cpuSeconds + xvfbSeconds) * 1000;
  if (frames > 0) {
    m.cpuMsPerFrame = run.cpuSeconds * 1000 / frames;
    m.xvfbMsPerFrame = xvfbSeconds * 1000 / frames;
  }
  return m;
}

Measurement runVumoCapture(const vumo::test::XSession &x, int fps, int frames) {
  double delivered = 0, reached = 0;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult run = runWatched(
      {VUMO_CAPTURE_TOOL, "capture", "--fps", std::to_string(fps), "--frames", std::to_string(frames), "--json"},
      x.display(),
      [&](const std::string &line, Clock::time_point) {
        numberAfter(line, "\"frames\": ", &delivered);
        numberAfter(line, "\"measured_fps\": ", &reached);
      },
      "/tmp/capture_fps_bench.vumo-capture.log");
  return finish(run, static_cast<int>(delivered), reached, cpuSecondsOf(x.xvfbPid()) - xvfbBefore);
}

Measurement runFfmpeg(const vumo::test::XSession &x, int fps, int frames) {
  // The progress reports carry the frame count; timing them as they arrive gives the rate reached.
  struct Report {
    double frame;
    Clock::time_point when;
  };
  std::vector<Report> reports;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult run = runWatched(
      {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-stats_period", "0.25", "-progress", "pipe:1",
       "-f", "x11grab", "-framerate", std::to_string(fps), "-video_size", "1920x1080", "-draw_mouse", "1", "-i",
       x.display(), "-frames:v", std::to_string(frames), "-f", "null", "-"},
      x.display(),
      [&](const std::string &line, Clock::time_point when) {
        double frame = 0;
        if (line.rfind("frame=", 0) == 0 && numberAfter(line, "frame=", &frame) && frame > 0) {
          reports.push_back({frame, when});
        }
      },
      "/tmp/capture_fps_bench.ffmpeg.log");
  const double xvfbSeconds = cpuSecondsOf(x.xvfbPid()) - xvfbBefore;
  double reached = 0;
  if (reports.size() >= 2) {
    const double seconds = std::chrono::duration<double>(reports.back().when - reports.front().when).count();
    if (seconds > 0) reached = (reports.back().frame - reports.front().frame) / seconds;
  }
  const int delivered = reports.empty() ? 0 : static_cast<int>(reports.back().frame);
  return finish(run, delivered, reached, xvfbSeconds);
}

Measurement medianOf(const std::vector<Measurement> &runs) {
  Measurement m;
  std::vector<double> fps, cpu, xvfb, total;
  m.ok = !runs.empty();
  for (const Measurement &r : runs) {
    m.ok = m.ok && r.ok;
    m.frames = r.frames;
    fps.push_back(r.fps);
    cpu.push_back(r.cpuMsPerFrame);
    xvfb.push_back(r.xvfbMsPerFrame);
    total.push_back(r.totalMs);
  }
  m.fps = median(fps);
  m.cpuMsPerFrame = median(cpu);
  m.xvfbMsPerFrame = median(xvfb);
  m.totalMs = median(total);
  return m;
}

void printRow(int fps, const char *tool, const Measurement &m) {
  std::printf("%5d  %-13s %7d  %11.2f  %14.3f  %14.3f%s\n", fps, tool, m.frames, m.fps, m.cpuMsPerFrame,
              m.xvfbMsPerFrame, m.ok ? "" : "  (run failed)");
}

// Both tools on each scene; the goals are ratios of (process + X server) CPU per frame.
bool compareScenes(const vumo::test::XSession &x, double seconds, int repeat) {
  constexpr int kFps = 30;
  const struct {
    Scene scene;
    double goal;
  } scenes[] = {{Scene::Still, 0.1}, {Scene::Clock, 0.4}, {Scene::Video, 0.77}};
  std::printf("%5s  %-13s %7s  %11s  %14s  %14s\n", "scene", "tool", "frames", "fps reached", "CPU ms/frame",
              "Xvfb ms/frame");
  bool allMet = true;
  for (const auto &s : scenes) {
    const ScenePlayer player(x, s.scene);
    const int frames = static_cast<int>(kFps * seconds);
    std::vector<Measurement> ours, theirs;
    for (int i = 0; i < repeat; ++i) {
      ours.push_back(runVumoCapture(x, kFps, frames));
      theirs.push_back(runFfmpeg(x, kFps, frames));
    }
    const Measurement a = medianOf(ours), b = medianOf(theirs);
    std::printf("%5s", nameOf(s.scene));
    printRow(kFps, "vumo-capture", a);
    std::printf("%5s", nameOf(s.scene));
    printRow(kFps, "ffmpeg", b);
    const double theirsTotal = b.cpuMsPerFrame + b.xvfbMsPerFrame;
    const double ratio = theirsTotal > 0 ? (a.cpuMsPerFrame + a.xvfbMsPerFrame) / theirsTotal : 0;
    const bool met = a.ok && b.ok && ratio <= s.goal;
    allMet = allMet && met;
    std::printf("       %s: ratio of (process + Xvfb) CPU per frame vumo-capture / ffmpeg: %.3f (goal <= %.2f): %s\n",
                nameOf(s.scene), ratio, s.goal, met ? "met" : "missed");
    // For the record, not the goal: what start-up costs each tool, from runs of one frame.
    std::vector<Measurement> oursOnce, theirsOnce;
    for (int i = 0; i < repeat; ++i) {
      oursOnce.push_back(runVumoCapture(x, kFps, 1));
      theirsOnce.push_back(runFfmpeg(x, kFps, 1));
    }
    const double oursStart = medianOf(oursOnce).totalMs, theirsStart = medianOf(theirsOnce).totalMs;
    const double oursSteady = (a.totalMs - oursStart) / frames, theirsSteady = (b.totalMs - theirsStart) / frames;
    std::printf("       %s: start-up (process + Xvfb) vumo-capture %.1f ms, ffmpeg %.1f ms; without it per frame "
                "%.3f vs %.3f ms, ratio %.3f\n\n",
                nameOf(s.scene), oursStart, theirsStart, oursSteady, theirsSteady,
                theirsSteady > 0 ? oursSteady / theirsSteady : 0);
  }
  return allMet;
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 10;
  int repeat = 3;
  bool scenesOnly = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--scenes-only")) scenesOnly = std::atoi(argv[i + 1]) != 0;
  }
  const auto x = vumo::test::XSession::start({1920, 1080, 24, false});
  std::printf("1920 x 1080 on Xvfb %s, %.0f s of frames a run, median of %d runs, tools alternating\n\n",
              x->display().c_str(), seconds, repeat);
  std::printf("%5s  %-13s %7s  %11s  %14s  %14s\n", "fps", "tool", "frames", "fps reached", "CPU ms/frame",
              "Xvfb ms/frame");

  bool allMet = true;
  for (int fps : {30, 60}) {
    if (scenesOnly) break;
    const int frames = static_cast<int>(fps * seconds);
    std::vector<Measurement> ours, theirs;
    for (int i = 0; i < repeat; ++i) {
      ours.push_back(runVumoCapture(*x, fps, frames));
      theirs.push_back(runFfmpeg(*x, fps, frames));
    }
    const Measurement a = medianOf(ours), b = medianOf(theirs);
    printRow(fps, "vumo-capture", a);
    printRow(fps, "ffmpeg", b);
    const double ratio = b.cpuMsPerFrame > 0 ? a.cpuMsPerFrame / b.cpuMsPerFrame : 0;
    const double rateError = fps > 0 ? std::abs(a.fps - fps) / fps : 1;
    const bool met = a.ok && b.ok && ratio <= 0.8 && rateError <= 0.02;
    allMet = allMet && met;
    std::printf("       ratio of CPU per frame vumo-capture / ffmpeg: %.2f (goal <= 0.80); rate off by %.2f %% "
                "(goal <= 2 %%): %s\n\n",
                ratio, rateError * 100, met ? "met" : "missed");
  }
  allMet = compareScenes(*x, seconds, repeat) && allMet;
  return allMet ? 0 : 1;
}
