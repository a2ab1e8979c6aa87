#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace capture_fps {

struct ProcessResult {
  int exitStatus = -1;       // the exit code, or -1 when it did not exit normally
  double cpuSeconds = 0;     // user + system time of the process (and its children)
  double wallSeconds = 0;
};

// Called for every line the process writes to its standard output, with the moment it was read.
using LineHandler = std::function<void(const std::string &line, std::chrono::steady_clock::time_point when)>;

// Runs the program with the environment variable set, reads its standard output line by line as it comes
// (standard error goes to errorFile), and waits for it.
ProcessResult runWatched(const std::vector<std::string> &argv, const std::string &display, const LineHandler &onLine,
                         const std::string &errorFile);

// The number that follows `key` in a line, e.g. "\"frames\": " or "frame="; false when there is none.
bool numberAfter(const std::string &line, const std::string &key, double *value);

// User + system CPU seconds a running process has used so far; -1 when it cannot be read.
double cpuSecondsOf(pid_t pid);

}  // namespace capture_fps
