// CPU per delivered 1920 x 1080 frame: vumo-capture (the C interface through libVumoScreenCapture) against
// `ffmpeg -f x11grab` into the null muxer, on the same private Xvfb, with the same frame count, both
// drawing the mouse cursor, at 30 and 60 frames per second on a still screen and on a changing one (a
// full-screen window redrawn 60 times a second), and at 30 on a screen where a small clock redraws once a
// second (screen_scene.cpp). The tools run in turn, whole runs and one-frame runs, and the medians are
// compared: whole runs spread each tool's start-up over their frames, "steady" takes it out. CPU comes
// from the processes' rusage; the X server's share is read from /proc around each run, less what the
// scene's own drawing costs it.
//
//   capture_fps_bench [--seconds S] [--repeat N]   (defaults: 4 s of frames a run, 5 rounds)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture_tools.h"
#include "screen_scene.h"
#include "side_by_side.h"
#include "vumo_test/x_session.h"

using namespace capture_fps;

namespace {

struct Case {
  Scene scene;
  int fps;
  // Goals on ours / ffmpeg, 0 where the figure is reported only.
  double processGoal;    // process CPU per frame
  double totalGoal;      // process + X server CPU per frame
  bool steadyGoals;      // the goals hold for the steady figures, else for whole runs
};

const char *screenOf(Scene scene) {
  switch (scene) {
    case Scene::Still: return "still screen";
    case Scene::Clock: return "screen with a clock";
    case Scene::Video: return "changing screen";
  }
  return "?";
}

bool runCase(const vumo::test::XSession &x, const Case &c, double seconds, int repeat) {
  const ScenePlayer player(x, c.scene);
  const int frames = static_cast<int>(c.fps * seconds);
  const SideBySide r = compareSideBySide(
      x, [&](int n) { return runVumoCapture(x, c.fps, n, {}); },
      [&](int n) { return runFfmpeg(x, c.fps, n, 1920, 1080); }, frames, repeat, c.scene != Scene::Still);
  const std::string where = std::string(screenOf(c.scene)) + ", " + std::to_string(c.fps) + " fps";
  printSide("vumo-capture, " + where, r.ours);
  printSide("ffmpeg, " + where, r.theirs);
  const Costs &ours = c.steadyGoals ? r.ours.steady : r.ours.whole;
  const Costs &theirs = c.steadyGoals ? r.theirs.steady : r.theirs.whole;
  const Costs &oursOther = c.steadyGoals ? r.ours.whole : r.ours.steady;
  const Costs &theirsOther = c.steadyGoals ? r.theirs.whole : r.theirs.steady;
  const std::string kind = c.steadyGoals ? ", steady" : "", other = c.steadyGoals ? "" : ", steady";
  const double process = ratio(ours.cpuMs, theirs.cpuMs), total = ratio(ours.totalMs, theirs.totalMs);
  printTableRow("capture CPU per 1080p frame, " + where + kind, "ffmpeg -f x11grab", process, c.processGoal);
  printTableRow("capture + X server CPU per frame, " + where + kind, "ffmpeg + X server", total, c.totalGoal);
  printTableRow("capture CPU per 1080p frame, " + where + other, "ffmpeg -f x11grab",
                ratio(oursOther.cpuMs, theirsOther.cpuMs), 0);
  printTableRow("capture + X server CPU per frame, " + where + other, "ffmpeg + X server",
                ratio(oursOther.totalMs, theirsOther.totalMs), 0);
  const double rateError = std::abs(r.ours.fps - c.fps) / c.fps;
  if (c.scene == Scene::Still) printTableRow("capture rate off the requested " + std::to_string(c.fps) + " fps",
                                             "requested rate", rateError, 0.02);
  std::printf("\n");
  return r.ours.ok && r.theirs.ok && (c.processGoal <= 0 || process <= c.processGoal) &&
         (c.totalGoal <= 0 || total <= c.totalGoal) && (c.scene != Scene::Still || rateError <= 0.02);
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 4;
  int repeat = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  const auto x = vumo::test::XSession::start({1920, 1080, 24, false});
  std::printf("1920 x 1080 on Xvfb %s, %.0f s of frames a run, medians of %d rounds, tools in turn\n\n",
              x->display().c_str(), seconds, repeat);
  printSideHeading();
  const Case cases[] = {
      {Scene::Still, 30, 0.8, 0.1, false},  {Scene::Still, 60, 0.8, 0, false},
      {Scene::Video, 30, 0.8, 0.77, true},  {Scene::Video, 60, 0.8, 0.77, true},
      {Scene::Clock, 30, 0, 0.4, false},
  };
  bool allMet = true;
  for (const Case &c : cases) allMet = runCase(*x, c, seconds, repeat) && allMet;
  return allMet ? 0 : 1;
}
