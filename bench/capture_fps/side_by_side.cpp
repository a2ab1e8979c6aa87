#include "side_by_side.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/median.h"
#include "watched_process.h"

namespace capture_fps {
namespace {

struct Runs {
  std::vector<ToolRun> whole, once;
};

// The X server's CPU seconds per second while only the scene draws.
double sceneXvfbRate(const vumo::test::XSession &x, double seconds) {
  const double before = cpuSecondsOf(x.xvfbPid());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return (cpuSecondsOf(x.xvfbPid()) - before) / seconds;
}

double xvfbOf(const ToolRun &run, double sceneRate) {
  return std::max(0.0, run.xvfbSeconds - sceneRate * run.wallSeconds);
}

Side summarise(const Runs &runs, const std::vector<double> &sceneRates) {
  Side side;
  std::vector<double> fps, cpu, total, xvfb, cpuOnce, totalOnce;
  side.ok = !runs.whole.empty();
  for (size_t i = 0; i < runs.whole.size(); ++i) {
    const ToolRun &w = runs.whole[i], &o = runs.once[i];
    side.ok = side.ok && w.ok && o.ok;
    side.frames = w.frames, side.width = w.width, side.height = w.height;
    fps.push_back(w.fps);
    cpu.push_back(w.cpuSeconds * 1000);
    xvfb.push_back(xvfbOf(w, sceneRates[i]) * 1000);
    total.push_back(cpu.back() + xvfb.back());
    cpuOnce.push_back(o.cpuSeconds * 1000);
    totalOnce.push_back(cpuOnce.back() + xvfbOf(o, sceneRates[i]) * 1000);
  }
  if (!side.ok || side.frames < 2) return side;
  const double n = side.frames;
  side.fps = median(fps);
  side.whole = {median(cpu) / n, median(total) / n};
  side.xvfbMs = median(xvfb) / n;
  side.startMs = median(totalOnce);
  side.steady = {(median(cpu) - median(cpuOnce)) / (n - 1), (median(total) - median(totalOnce)) / (n - 1)};
  return side;
}

}  // namespace

SideBySide compareSideBySide(const vumo::test::XSession &x, const Tool &ours, const Tool &theirs, int frames,
                             int repeat, bool sceneDraws) {
  Runs a, b;
  std::vector<double> sceneRates;
  for (int i = 0; i < repeat; ++i) {
    a.whole.push_back(ours(frames));
    b.whole.push_back(theirs(frames));
    a.once.push_back(ours(1));
    b.once.push_back(theirs(1));
    sceneRates.push_back(sceneDraws ? sceneXvfbRate(x, std::max(0.5, a.whole.back().wallSeconds)) : 0.0);
  }
  return {summarise(a, sceneRates), summarise(b, sceneRates)};
}

double ratio(double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; }

void printTableRow(const std::string &figure, const std::string &anchor, double value, double goal) {
  if (goal > 0) {
    std::printf("row | %s | %s | %.3f | <= %.2f\n", figure.c_str(), anchor.c_str(), value, goal);
  } else {
    std::printf("row | %s | %s | %.3f | -\n", figure.c_str(), anchor.c_str(), value);
  }
}

void printSideHeading() {
  std::printf("%-34s %6s  %-11s %7s  %9s  %9s  %9s  %9s  %8s\n", "what", "frames", "size", "reached", "CPU ms/f",
              "Xvfb ms/f", "steady", "+Xvfb st.", "start ms");
}

void printSide(const std::string &what, const Side &s) {
  std::printf("%-34s %6d  %4d x %-4d %7.2f  %9.3f  %9.3f  %9.3f  %9.3f  %8.1f%s\n", what.c_str(), s.frames, s.width,
              s.height, s.fps, s.whole.cpuMs, s.xvfbMs, s.steady.cpuMs, s.steady.totalMs, s.startMs,
              s.ok ? "" : "  (run failed)");
}

}  // namespace capture_fps
