#pragma once

#include <string>
#include <vector>

#include "vumo_test/x_session.h"

namespace capture_fps {

// One run of a capture tool: what it delivered and what it cost.
struct ToolRun {
  bool ok = false;
  int frames = 0;
  int width = 0, height = 0;
  double fps = 0;          // reached, from the tool's own account of frame arrival
  double cpuSeconds = 0;   // the tool's process
  double xvfbSeconds = 0;  // the X server over the run
  double wallSeconds = 0;
};

// vumo-capture of `frames` frames at `fps`; `target` adds its arguments (--window ID, --exclude ..., ...).
ToolRun runVumoCapture(const vumo::test::XSession &x, int fps, int frames, const std::vector<std::string> &target);

// `ffmpeg -f x11grab` of the screen's top left width x height, into the null muxer, the cursor drawn.
ToolRun runFfmpeg(const vumo::test::XSession &x, int fps, int frames, int width, int height);

}  // namespace capture_fps
