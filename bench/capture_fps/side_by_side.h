#pragma once

#include <functional>
#include <string>

#include "capture_tools.h"
#include "vumo_test/x_session.h"

namespace capture_fps {

// What one tool cost per frame, in ms: its process, and its process with the X server's share.
struct Costs {
  double cpuMs = 0;
  double totalMs = 0;
};

struct Side {
  bool ok = false;
  int frames = 0;          // delivered by a whole run
  int width = 0, height = 0;
  double fps = 0;          // median rate reached
  Costs whole;             // medians of whole runs, start-up spread over them
  Costs steady;            // per frame once started: (whole run - one-frame run) / (frames - 1)
  double startMs = 0;      // process + X server of a one-frame run
  double xvfbMs = 0;       // the X server's share per frame of a whole run
};

struct SideBySide {
  Side ours, theirs;
};

// A tool asked for a number of frames.
using Tool = std::function<ToolRun(int frames)>;

// Runs the two tools in turn, `repeat` rounds of a whole run each and then a one-frame run each, and
// gives the medians. When the screen changes, the X server's cost of drawing the scene alone (measured
// each round over as long as a run takes) is taken out of both sides' X server shares.
SideBySide compareSideBySide(const vumo::test::XSession &x, const Tool &ours, const Tool &theirs, int frames,
                             int repeat, bool sceneDraws);

// Ours over theirs, 0 when theirs is 0.
double ratio(double ours, double theirs);

// A line of bench/table's: "row | figure | anchor | ratio | goal" (goal "-" when reported only).
void printTableRow(const std::string &figure, const std::string &anchor, double value, double goal);

// The two sides as text rows under a heading of printSideHeading().
void printSideHeading();
void printSide(const std::string &what, const Side &side);

}  // namespace capture_fps
