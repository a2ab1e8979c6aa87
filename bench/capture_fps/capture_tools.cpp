#include "capture_tools.h"

#include <chrono>

#include "watched_process.h"

namespace capture_fps {
namespace {

using Clock = std::chrono::steady_clock;

void take(ToolRun *run, const ProcessResult &result, double xvfbSeconds) {
  run->ok = result.exitStatus == 0 && run->frames > 0;
  run->cpuSeconds = result.cpuSeconds;
  run->wallSeconds = result.wallSeconds;
  run->xvfbSeconds = xvfbSeconds;
}

}  // namespace

ToolRun runVumoCapture(const vumo::test::XSession &x, int fps, int frames, const std::vector<std::string> &target) {
  std::vector<std::string> argv = {VUMO_CAPTURE_TOOL, "capture", "--fps", std::to_string(fps), "--frames",
                                   std::to_string(frames), "--json"};
  argv.insert(argv.end(), target.begin(), target.end());
  double delivered = 0, reached = 0, width = 0, height = 0;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult result = runWatched(
      argv, x.display(),
      [&](const std::string &line, Clock::time_point) {
        numberAfter(line, "\"frames\": ", &delivered);
        numberAfter(line, "\"measured_fps\": ", &reached);
        numberAfter(line, "\"width\": ", &width);
        numberAfter(line, "\"height\": ", &height);
      },
      "/tmp/capture_fps_bench.vumo-capture.log");
  ToolRun run;
  run.frames = static_cast<int>(delivered);
  run.width = static_cast<int>(width), run.height = static_cast<int>(height);
  run.fps = reached;
  take(&run, result, cpuSecondsOf(x.xvfbPid()) - xvfbBefore);
  return run;
}

ToolRun runFfmpeg(const vumo::test::XSession &x, int fps, int frames, int width, int height) {
  // The progress reports carry the frame count; timing them as they arrive gives the rate reached.
  std::vector<std::pair<double, Clock::time_point>> reports;
  const double xvfbBefore = cpuSecondsOf(x.xvfbPid());
  const ProcessResult result = runWatched(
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
      "/tmp/capture_fps_bench.ffmpeg.log");
  ToolRun run;
  run.width = width, run.height = height;
  if (reports.size() >= 2) {
    const double seconds = std::chrono::duration<double>(reports.back().second - reports.front().second).count();
    if (seconds > 0) run.fps = (reports.back().first - reports.front().first) / seconds;
  }
  run.frames = reports.empty() ? 0 : static_cast<int>(reports.back().first);
  take(&run, result, cpuSecondsOf(x.xvfbPid()) - xvfbBefore);
  return run;
}

}  // namespace capture_fps
